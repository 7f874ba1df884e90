#include "cli/Suggestion.h"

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

}  // namespace tarvo::cli
