/*
 * Table test of GetUrlFormedMap covering the empty map, a space as '+', an escaped '+', per-byte
 * escapes of a three-byte character, and byte-order sorting, where "B" precedes "b c".
 */
#include "sdk/Utils.h"

#include <gtest/gtest.h>

namespace tarvo::sdk {
namespace {

TEST(GetUrlFormedMap, FormEncoding) {
  struct Case { const char* name; std::map<std::string, std::string> source; const char* want; };
  const Case cases[] = {
      {"empty map", {}, ""},
      {"blank as plus", {{"x", "a b"}, {"c", "1"}}, "c=1&x=a+b"},
      {"plus escaped", {{"p", "a+b"}}, "p=a%2Bb"},
      {"reserved and unreserved", {{"k", "-_.~*/=&%"}}, "k=-_.~%2A%2F%3D%26%25"},
      {"names escaped and sorted by bytes", {{"b c", ""}, {"B", "x"}}, "B=x&b+c="},
      {"utf-8 per byte", {{"Name", "\xe4\xba\x91"}}, "Name=%E4%BA%91"},
      {"signature included",
       {{"Action", "Run"}, {"Signature", "ab12"}, {"Timestamp", "2024-03-05T07:08:09Z"}},
       "Action=Run&Signature=ab12&Timestamp=2024-03-05T07%3A08%3A09Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SCOPED_TRACE attaches the case name, so a failure identifies the case.
    EXPECT_EQ(GetUrlFormedMap(c.source), c.want);
  }
}

}  // namespace
}  // namespace tarvo::sdk
