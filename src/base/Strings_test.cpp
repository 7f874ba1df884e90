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
      // Full mappings: one code point may become two or three.
      {"WİDGET", "wi\u0307dget", "WİDGET"},
      {"Straße", "straße", "STRASSE"},
      {"ﬃ", "ﬃ", "FFI"},
      {"ΐ", "ΐ", "\u0399\u0308\u0301"},
      // Non-ASCII letters with ASCII partners.
      {"\u212A", "k", "\u212A"},  // Kelvin sign
      {"ſ", "ſ", "S"},             // long s
      {"ı", "ı", "I"},             // dotless i; no language-dependent rule applies
      // No context: a final sigma is lowered like any other.
      {"ΣΑΣ", "σασ", "ΣΑΣ"},
      {"ǅ", "ǆ", "Ǆ"},  // title case has both partners
      {"𐐀𐐨", "𐐨𐐨", "𐐀𐐀"},  // beyond the first plane
      {"Ა", "ა", "Ა"},  // Georgian Mtavruli: newer than many C libraries' tables
      {"ẞ", "ß", "ẞ"},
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
