/*
 * A table test runs Utf8SequenceLength and DecodeUtf8At over the same bytes. It covers each
 * sequence length, the largest code point, and rejected forms: overlong, surrogate, above
 * U+10FFFF, cut short, a lone continuation byte and a missing continuation. cp starts at 0 and
 * rejected cases expect 0, which also checks that a failed decode leaves cp unchanged.
 */
#include "base/Utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

TEST(Utf8, SequenceLengthsAndCodePoints) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t length;
    char32_t cp;
  };
  const Case cases[] = {
      {"ASCII", "A", 1, U'A'},
      {"two bytes", "\xC3\xA4", 2, U'\u00E4'},
      {"three bytes", "\xE4\xB8\xAD", 3, U'\u4E2D'},
      {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"largest code point", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"overlong two bytes", "\xC1\xBF", 0, 0},
      {"overlong three bytes", "\xE0\x9F\xBF", 0, 0},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0, 0},
      {"encoded surrogate", "\xED\xA0\x80", 0, 0},
      {"cut sequence", "\xE4\xB8", 0, 0},
      {"lone continuation byte", "\x80", 0, 0},
      {"continuation missing", "\xC3" "A", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole byte count is passed as n, so the cut-sequence case depends on the length check
    // and not on bytes beyond the string.
    EXPECT_EQ(Utf8SequenceLength(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.length);
    char32_t cp = 0;
    EXPECT_EQ(DecodeUtf8At(c.bytes, 0, cp), c.length);
    EXPECT_EQ(cp, c.cp);
  }
}

}  // namespace
}  // namespace tarvo
