#include "cli/Levenshtein.h"

#include <algorithm>
#include <vector>

#include "base/Strings.h"

namespace tarvo::cli {

const Options& DefaultOptions() {
  static const Options options{1, 1, 2, [](char32_t a, char32_t b) { return a == b; }};
  return options;
}

int DistanceForStrings(std::u32string_view source, std::u32string_view target, const Options& op) {
  const size_t width = target.size() + 1;
  std::vector<int> rows[2] = {std::vector<int>(width), std::vector<int>(width)};
  for (size_t j = 0; j < width; ++j) rows[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= source.size(); ++i) {
    const std::vector<int>& prev = rows[(i - 1) % 2];
    std::vector<int>& cur = rows[i % 2];
    cur[0] = static_cast<int>(i);
    for (size_t j = 1; j < width; ++j) {
      const int del = prev[j] + op.DelCost;
      int match = prev[j - 1];
      if (!op.Matches(source[i - 1], target[j - 1])) match += op.SubCost;
      const int ins = cur[j - 1] + op.InsCost;
      cur[j] = std::min({del, match, ins});
    }
  }
  return rows[source.size() % 2][width - 1];
}

int CalculateStringDistance(std::string_view source, std::string_view target) {
  return DistanceForStrings(DecodeUtf8(source), DecodeUtf8(target), DefaultOptions());
}

int TypoDistance(std::u32string_view a, std::u32string_view b) {
  const size_t width = b.size() + 1;
  // Three rows: a swap looks two rows back.
  std::vector<int> rows[3] = {std::vector<int>(width), std::vector<int>(width), std::vector<int>(width)};
  for (size_t j = 0; j < width; ++j) rows[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    const std::vector<int>& prev = rows[(i - 1) % 3];
    std::vector<int>& cur = rows[i % 3];
    cur[0] = static_cast<int>(i);
    for (size_t j = 1; j < width; ++j) {
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        cur[j] = std::min(cur[j], rows[(i - 2) % 3][j - 2] + 1);
      }
    }
  }
  return rows[a.size() % 3][width - 1];
}

}  // namespace tarvo::cli
