/*
 * Maps one code point through generated case tables: a code point listed among the specials takes
 * its multi-code-point mapping, otherwise the run covering it shifts it by a fixed delta,
 * otherwise it is copied unchanged. Both binary searches need each table sorted by code point.
 */
#include "base/CaseMap.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/Strings.h"

namespace tarvo {
namespace {

// count code points from first on, every stride-th one, map to cp + delta.
struct CaseRun {
  char32_t first;
  // Runs may skip code points: with stride 2, only every other code point from first belongs to
  // the run.
  std::uint16_t count;
  std::uint8_t stride;
  std::int32_t delta;
};

// A mapping to two or three code points; unused places hold 0.
struct CaseSpecial {
  char32_t cp;
  char32_t to[3];
};

#include "CaseTables.inc"

// For example, a run with first 0x41, count 26, stride 1 and delta 32 maps 0x43 to 0x63.
template <size_t NR, size_t NS>
void appendMapped(std::string& out, char32_t cp, const CaseRun (&runs)[NR], const CaseSpecial (&specials)[NS]) {
  const auto special = std::lower_bound(std::begin(specials), std::end(specials), cp,
                                        [](const CaseSpecial& s, char32_t c) { return s.cp < c; });
  // Specials are checked first, so they win over any run that also covers the code point.
  if (special != std::end(specials) && special->cp == cp) {
    for (char32_t c : special->to) {
      if (c != 0) AppendUtf8(out, c);
    }
    return;
  }
  const auto next = std::upper_bound(std::begin(runs), std::end(runs), cp,
                                     [](char32_t c, const CaseRun& r) { return c < r.first; });
  // The last run starting at or below cp is the only candidate; with none, cp is unmapped.
  if (next != std::begin(runs)) {
    const CaseRun& run = *std::prev(next);
    const char32_t offset = cp - run.first;
    // offset cannot wrap, since run.first <= cp; a code point past the run's end or between
    // strides keeps its value.
    if (offset % run.stride == 0 && offset / run.stride < run.count) {
      AppendUtf8(out, static_cast<char32_t>(static_cast<std::int32_t>(cp) + run.delta));
      return;
    }
  }
  AppendUtf8(out, cp);
}

}  // namespace

void AppendLower(std::string& out, char32_t cp) { appendMapped(out, cp, kLowerRuns, kLowerSpecials); }

void AppendUpper(std::string& out, char32_t cp) { appendMapped(out, cp, kUpperRuns, kUpperSpecials); }

}  // namespace tarvo
