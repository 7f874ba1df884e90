#include "cli/Suggestion.h"

#include "base/Strings.h"
#include "cli/FlagSet.h"
#include "cli/Levenshtein.h"

namespace tarvo::cli {

void Suggester::Apply(const std::string& candidate) {
  const int d = CalculateStringDistance(suggestFor_, candidate);
  if (d > distance_) return;
  if (d < distance_) {
    distance_ = d;
    results_.clear();
  }
  results_.push_back(candidate);
}

namespace {

std::u32string folded(const std::string& name) {
  std::u32string out;
  for (char32_t c : DecodeUtf8(ToLower(name))) {
    if (c != U'-') out += c;
  }
  return out;
}

constexpr size_t kShortName = 3;
constexpr int kSlips = 1;

}  // namespace

std::vector<std::string> LookalikeFlags(const std::string& name, const FlagSet& flags) {
  const std::u32string word = folded(name);
  int best = kSlips;
  std::vector<std::string> nearest;
  for (const auto& f : flags.Flags()) {
    const std::u32string own = folded(f->Name);
    int d = 0;
    if (word.size() <= kShortName || own.size() <= kShortName) {
      if (word != own) continue;
    } else {
      d = TypoDistance(word, own);
    }
    if (d > best) continue;
    if (d < best) {
      best = d;
      nearest.clear();
    }
    nearest.push_back("--" + f->Name);
  }
  return nearest;
}

}  // namespace tarvo::cli
