#include "cli/Levenshtein.h"

#include <gtest/gtest.h>

#include "cli/Suggestion.h"

namespace tarvo::cli {

TEST(Levenshtein, WeightedDistance) {
  struct Case { const char* a; const char* b; int d; };
  const Case cases[] = {
      {"lst", "list", 1}, {"lsit", "list", 2}, {"set", "get", 2}, {"Get", "get", 2},
      {"", "ab", 2},      {"abc", "", 3},      {"配置", "配", 1},   {"list", "list", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " -> " + c.b);
    EXPECT_EQ(CalculateStringDistance(c.a, c.b), c.d);
  }
}

TEST(Suggester, KeepsAllAtTheBestDistanceInOfferOrder) {
  struct Case { const char* word; int threshold; std::vector<std::string> want; };
  const std::vector<std::string> candidates = {"get", "set", "list", "delete"};
  const Case cases[] = {
      {"lsit", 2, {"list"}},
      {"et", 2, {"get", "set"}},
      {"gt", 2, {"get"}},
      {"xyzzy", 2, {}},
      {"gett", 0, {}},
      {"get", 2, {"get"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Suggester s(c.word, c.threshold);
    for (const auto& cand : candidates) s.Apply(cand);
    EXPECT_EQ(s.GetResults(), c.want);
  }
}

TEST(Suggester, CandidateOfferedTwiceIsListedTwice) {
  Suggester s("lst", 2);
  s.Apply("list");
  s.Apply("list");
  EXPECT_EQ(s.GetResults(), (std::vector<std::string>{"list", "list"}));
}

}  // namespace tarvo::cli
