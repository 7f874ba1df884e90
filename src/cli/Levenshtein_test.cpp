#include "cli/Levenshtein.h"

#include <gtest/gtest.h>

#include "base/Strings.h"

#include "cli/FlagSet.h"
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

TEST(TypoDistance, EachSlipCountsOne) {
  struct Case {
    const char* a;
    const char* b;
    int d;
  };
  const Case cases[] = {
      {"regoin", "region", 1}, {"profil", "profile", 1}, {"dryrun", "dryrun", 0}, {"allpage", "allpages", 1},
      {"qeury", "query", 1},   {"dbeug", "debug", 1},    {"outptu", "output", 1}, {"rgeoin", "region", 2},
      {"ab", "ba", 1},         {"abc", "ca", 3},         {"", "ab", 2},           {"配置", "置配", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " -> " + c.b);
    EXPECT_EQ(TypoDistance(DecodeUtf8(c.a), DecodeUtf8(c.b)), c.d);
    EXPECT_EQ(TypoDistance(DecodeUtf8(c.b), DecodeUtf8(c.a)), c.d);
  }
}

TEST(LookalikeFlags, SlipsOfOwnFlagsAndNothingFarther) {
  FlagSet own;
  for (const char* name : {"profile", "region", "dryrun", "all-pages", "endpoint", "debug", "p", "out", "output"}) {
    auto f = std::make_shared<Flag>();
    f->Name = name;
    own.Add(f);
  }
  struct Case {
    const char* word;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"dry-run", {"--dryrun"}},
      {"DryRun", {"--dryrun"}},
      {"profil", {"--profile"}},
      {"regoin", {"--region"}},
      {"Endpoint", {"--endpoint"}},
      {"all-page", {"--all-pages"}},
      {"allpages", {"--all-pages"}},
      {"Debugs", {"--debug"}},
      {"OUT", {"--out"}},  // a short name only when equal
      {"outt", {}},        // never near the short "out", two from "output"
      {"P", {"--p"}},
      {"pp", {}},
      {"ou", {}},
      {"rgeoin", {}},  // two slips
      {"InstanceId", {}},
      {"Profiles", {"--profile"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(LookalikeFlags(c.word, own), c.want);
  }
}

TEST(LookalikeFlags, AllAtTheNearestDistanceInSetOrder) {
  FlagSet own;
  for (const char* name : {"abcde", "abcdf", "abcd"}) {
    auto f = std::make_shared<Flag>();
    f->Name = name;
    own.Add(f);
  }
  EXPECT_EQ(LookalikeFlags("abcdx", own), (std::vector<std::string>{"--abcde", "--abcdf", "--abcd"}));
  EXPECT_EQ(LookalikeFlags("ab-cd", own), (std::vector<std::string>{"--abcd"}));
}

}  // namespace tarvo::cli
