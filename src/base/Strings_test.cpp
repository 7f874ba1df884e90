#include "base/Strings.h"

#include <gtest/gtest.h>

namespace tarvo {

TEST(Strings, CaseMappingPerCodePoint) {
  struct Case { const char* in; const char* lower; const char* upper; };
  const Case cases[] = {
      {"Gux", "gux", "GUX"},
      {"ÄÖü", "äöü", "ÄÖÜ"},
      {"云A", "云a", "云A"},
      {"a\xff" "B", "a\xff" "b", "A\xff" "B"},  // an invalid byte is kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ToLower(c.in), c.lower);
    EXPECT_EQ(ToUpper(c.in), c.upper);
  }
}

TEST(Strings, CodePointsCountInvalidBytesOnce) {
  EXPECT_EQ(CodePointCount("ab"), 2u);
  EXPECT_EQ(CodePointCount("霁川云"), 3u);
  EXPECT_EQ(CodePointCount("\xe4\xb8"), 2u);  // a cut sequence: two bytes, two code points
  EXPECT_EQ(DecodeUtf8("\xe4\xb8"), std::u32string(U"\uFFFD\uFFFD"));
  EXPECT_EQ(DecodeUtf8("\xed\xa0\x80"), std::u32string(U"\uFFFD\uFFFD\uFFFD"));  // encoded surrogate
}

TEST(Strings, SystemErrorTextIsLowerCased) {
  EXPECT_EQ(SystemErrorText("open", "/x/.bashrc", EACCES), "open /x/.bashrc: permission denied");
  EXPECT_EQ(SystemErrorText("read", "/x", EISDIR), "read /x: is a directory");
}

}  // namespace tarvo
