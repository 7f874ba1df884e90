#include "output/DisplayWidth.h"

#include <algorithm>
#include <iterator>

#include "base/Utf8.h"

namespace tarvo::output {
namespace {

struct WidthRange {
  char32_t lo;
  char32_t hi;
};

#include "WidthTable.inc"

template <size_t N>
bool inRanges(const WidthRange (&ranges)[N], char32_t cp) {
  const WidthRange* it = std::upper_bound(std::begin(ranges), std::end(ranges), cp,
                                          [](char32_t c, const WidthRange& r) { return c < r.lo; });
  return it != std::begin(ranges) && cp <= std::prev(it)->hi;
}

size_t widthOf(char32_t cp) {
  if (cp < 0x300) return 1;  // Latin text: the common case, no search
  if (inRanges(kZeroWidth, cp)) return 0;
  if (inRanges(kDoubleWidth, cp)) return 2;
  return 1;
}

}  // namespace

size_t DisplayWidth(std::string_view text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const size_t n = DecodeUtf8At(text, i, cp);
    width += n == 0 ? 1 : widthOf(cp);
    i += n == 0 ? 1 : n;
  }
  return width;
}

}  // namespace tarvo::output
