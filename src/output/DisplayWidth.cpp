#include "output/DisplayWidth.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/Utf8.h"

namespace tarvo::output {
namespace {

struct WidthRange {
  char32_t lo;
  char32_t hi;
};

// Grapheme_Cluster_Break values; kOther for code points the data leaves out.
enum class Gcb : std::uint8_t {
  kOther,
  kCR,
  kLF,
  kControl,
  kExtend,
  kZWJ,
  kRegionalIndicator,
  kPrepend,
  kSpacingMark,
  kL,
  kV,
  kT,
  kLV,
  kLVT,
};

struct BreakRange {
  char32_t lo;
  char32_t hi;
  Gcb gcb;
};

#include "WidthTable.inc"

template <class Range, size_t N>
const Range* find(const Range (&ranges)[N], char32_t cp) {
  const Range* it =
      std::upper_bound(std::begin(ranges), std::end(ranges), cp, [](char32_t c, const Range& r) { return c < r.lo; });
  return it != std::begin(ranges) && cp <= std::prev(it)->hi ? std::prev(it) : nullptr;
}

size_t widthOf(char32_t cp) {
  if (cp < 0x300) return 1;  // Latin text: the common case, no search
  if (find(kZeroWidth, cp) != nullptr) return 0;
  if (find(kDoubleWidth, cp) != nullptr) return 2;
  return 1;
}

// One code point of the text, or one byte that is not valid UTF-8 (which
// stands alone, as a control would).
struct Unit {
  size_t size = 0;
  char32_t cp = 0;
  bool valid = false;
  Gcb gcb = Gcb::kControl;
  bool pictographic = false;
};

Unit unitAt(std::string_view text, size_t i) {
  Unit u;
  const size_t n = DecodeUtf8At(text, i, u.cp);
  u.size = n == 0 ? 1 : n;
  u.valid = n != 0;
  if (!u.valid) return u;
  if (u.cp < 0x7F && u.cp >= 0x20) {
    u.gcb = Gcb::kOther;
    return u;
  }
  const BreakRange* r = find(kGraphemeBreak, u.cp);
  u.gcb = r == nullptr ? Gcb::kOther : r->gcb;
  u.pictographic = find(kPictographic, u.cp) != nullptr;
  return u;
}

bool isControl(Gcb g) { return g == Gcb::kControl || g == Gcb::kCR || g == Gcb::kLF; }

}  // namespace

size_t GraphemeClusterEnd(std::string_view text, size_t start) {
  if (start >= text.size()) return text.size();
  Unit prev = unitAt(text, start);
  size_t end = start + prev.size;
  // For the emoji rule: the cluster so far is a pictograph, then Extend
  // marks, then (afterPictZwj) a zero width joiner.
  bool inPict = prev.pictographic, afterPictZwj = false;
  size_t regional = prev.gcb == Gcb::kRegionalIndicator ? 1 : 0;
  while (end < text.size()) {
    const Unit cur = unitAt(text, end);
    const Gcb p = prev.gcb, c = cur.gcb;
    bool join;
    if (p == Gcb::kCR && c == Gcb::kLF) {
      join = true;
    } else if (isControl(p) || isControl(c)) {
      join = false;
    } else if (p == Gcb::kL && (c == Gcb::kL || c == Gcb::kV || c == Gcb::kLV || c == Gcb::kLVT)) {
      join = true;
    } else if ((p == Gcb::kLV || p == Gcb::kV) && (c == Gcb::kV || c == Gcb::kT)) {
      join = true;
    } else if ((p == Gcb::kLVT || p == Gcb::kT) && c == Gcb::kT) {
      join = true;
    } else if (c == Gcb::kExtend || c == Gcb::kZWJ || c == Gcb::kSpacingMark || p == Gcb::kPrepend) {
      join = true;
    } else if (afterPictZwj && cur.pictographic) {
      join = true;
    } else {
      join = p == Gcb::kRegionalIndicator && c == Gcb::kRegionalIndicator && regional % 2 == 1;
    }
    if (!join) break;
    afterPictZwj = inPict && c == Gcb::kZWJ;
    inPict = cur.pictographic || (inPict && c == Gcb::kExtend);
    regional = c == Gcb::kRegionalIndicator ? regional + 1 : 0;
    prev = cur;
    end += cur.size;
  }
  return end;
}

size_t DisplayWidth(std::string_view text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t end = GraphemeClusterEnd(text, i);
    // A cluster takes the columns of its widest character; a flag (two
    // regional indicators) and anything asked for as an emoji (U+FE0F) two.
    size_t columns = 0, regional = 0;
    for (size_t j = i; j < end;) {
      const Unit u = unitAt(text, j);
      if (!u.valid) {
        columns = std::max<size_t>(columns, 1);
      } else if (u.cp == 0xFE0F) {
        columns = 2;
      } else {
        columns = std::max(columns, widthOf(u.cp));
        regional += u.gcb == Gcb::kRegionalIndicator ? 1 : 0;
      }
      j += u.size;
    }
    width += regional >= 2 ? 2 : columns;
    i = end;
  }
  return width;
}

}  // namespace tarvo::output
