#pragma once

#include <string>
#include <vector>

namespace tarvo::cli {

inline constexpr int DefaultSuggestDistance = 2;

// Keeps the candidates closest to a word, within a threshold.
class Suggester {
 public:
  Suggester(std::string word, int distance) : suggestFor_(std::move(word)), distance_(distance) {}
  void Apply(const std::string& candidate);
  const std::vector<std::string>& GetResults() const { return results_; }

 private:
  std::string suggestFor_;
  int distance_;
  std::vector<std::string> results_;
};

inline Suggester NewSuggester(std::string word, int distance) { return Suggester(std::move(word), distance); }

class FlagSet;

// The flags of flags (hidden ones included) that name, a free-form flag, is
// most likely a slip of: compared lower-cased without dashes, within one
// TypoDistance slip; a name of three letters or fewer, on either side, only
// when equal. Those at the smallest distance, each as "--<name>", in the
// set's order; empty when none is that close.
std::vector<std::string> LookalikeFlags(const std::string& name, const FlagSet& flags);

}  // namespace tarvo::cli
