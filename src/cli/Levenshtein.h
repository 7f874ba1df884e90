#pragma once

#include <functional>
#include <string_view>

namespace tarvo::cli {

using MatchFunction = std::function<bool(char32_t sourceCharacter, char32_t targetCharacter)>;

// The cost model of the edit distance.
struct Options {
  int InsCost;
  int DelCost;
  int SubCost;
  MatchFunction Matches;
};

// Insert 1, delete 1, replace 2 (as dear as a delete and an insert), exact match.
const Options& DefaultOptions();

int DistanceForStrings(std::u32string_view source, std::u32string_view target, const Options& op);
// Distance in code points under DefaultOptions.
int CalculateStringDistance(std::string_view source, std::string_view target);

// The number of typing slips between two words: each inserted, deleted or
// replaced code point counts 1, and so does each swap of two neighbours
// ("regoin" is 1 from "region").
int TypoDistance(std::u32string_view source, std::u32string_view target);

}  // namespace tarvo::cli
