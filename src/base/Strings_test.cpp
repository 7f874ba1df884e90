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

namespace tarvo {
namespace {

TEST(PercentDecode, EscapesAndPlus) {
  struct Case {
    const char* in;
    Plus plus;
    const char* want;
  };
  const Case cases[] = {
      {"a%20b", Plus::kKeep, "a b"},     {"a+b", Plus::kKeep, "a+b"},  {"a+b", Plus::kSpace, "a b"},
      {"%2B%2b", Plus::kSpace, "++"},    {"100%", Plus::kKeep, "100%"}, {"%4", Plus::kKeep, "%4"},
      {"%zz%41", Plus::kKeep, "%zzA"},   {"%E4%B8%AD", Plus::kKeep, "\xE4\xB8\xAD"},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentDecode(c.in, c.plus), c.want) << c.in;
}

TEST(EchoText, CutsAfterAHundredCodePoints) {
  const std::string hundred(100, 'x');
  EXPECT_EQ(EchoText(hundred), hundred);
  EXPECT_EQ(EchoText(hundred + "y"), hundred + "\u2026");
  std::string chinese;
  for (int i = 0; i < 101; ++i) chinese += "\u4e2d";
  EXPECT_EQ(EchoText(chinese), chinese.substr(0, 300) + "\u2026");  // never inside a character
  const std::string invalid(101, '\xff');
  EXPECT_EQ(EchoText(invalid), invalid.substr(0, 100) + "\u2026");
  EXPECT_EQ(EchoText(""), "");
}

TEST(IsSecretName, WordsInAnyCase) {
  for (const char* name : {"AccessKeySecret", "access-key-secret", "DbPassword", "x.TOKEN", "PrivateKey",
                           "SshPRIVATEKEY", "privatekeypem"}) {
    EXPECT_TRUE(IsSecretName(name)) << name;
  }
  for (const char* name : {"Key", "PublicKey", "Private", "KeyPairName", "Private-Key"}) {
    EXPECT_FALSE(IsSecretName(name)) << name;
  }
}

TEST(ParseDecimal, OnlyPlainDecimals) {
  const std::pair<const char*, double> good[] = {{"5", 5}, {"0", 0}, {"0.25", 0.25}, {".5", 0.5}, {"7.", 7}};
  for (const auto& [text, want] : good) EXPECT_EQ(ParseDecimal(text), want) << text;
  for (const char* text : {"", ".", "-1", "+1", "1e2", "inf", "nan", "0x10", " 1", "1 ", "1.2.3", "1,5"}) {
    EXPECT_FALSE(ParseDecimal(text).has_value()) << text;
  }
}

// The limits hold for the digits as written, not for their nearest double.
TEST(DecimalWithin, ComparesTheDigits) {
  const std::pair<const char*, bool> cases[] = {
      {"86400", true},  {"086400.000", true}, {"86400.0000000000001", false},
      {"86401", false}, {"100000", false},    {"1", true},
      {".0001", true},  {"0", false},         {"0.000", false},
      {"00", false},    {"9999.9", true},
  };
  for (const auto& [text, within] : cases) EXPECT_EQ(DecimalWithin(text, "86400"), within) << text;
  EXPECT_TRUE(DecimalWithin("0." + std::string(400, '0') + "1", "1"));
}

}  // namespace
}  // namespace tarvo
