#include "output/DisplayWidth.h"

#include "json/Utf8.h"

#include <algorithm>
#include <iterator>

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
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t left = text.size();
  size_t width = 0;
  while (left > 0) {
    size_t n = json::validUtf8Length(p, left);
    if (n == 0) {
      ++width;
      n = 1;
    } else {
      char32_t cp = n == 1 ? p[0] : p[0] & (0x7F >> n);
      for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (p[i] & 0x3F);
      width += widthOf(cp);
    }
    p += n;
    left -= n;
  }
  return width;
}

}  // namespace tarvo::output
