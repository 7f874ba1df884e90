#include "output/DisplayWidth.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarvo::output {
namespace {

std::string utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Every case of Unicode's own grapheme break test: "÷ 0020 × 0308 ÷", a
// break (÷) or none (×) between code points. Rules newer than the data the
// table was made from are left to a newer table.
TEST(GraphemeClusterEnd, UnicodeBreakTest) {
  std::ifstream in(TARVO_GRAPHEME_BREAK_TEST);
  ASSERT_TRUE(in) << TARVO_GRAPHEME_BREAK_TEST;
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    const size_t hash = line.find('#');
    if (line.find("[9.3]") != std::string::npos) continue;
    std::istringstream fields(line.substr(0, hash));
    std::string text, word;
    std::vector<size_t> want;
    while (fields >> word) {
      if (word == "\xC3\xB7") {  // ÷
        if (!text.empty()) want.push_back(text.size());
      } else if (word != "\xC3\x97") {  // ×
        text += utf8(static_cast<char32_t>(std::stoul(word, nullptr, 16)));
      }
    }
    if (text.empty()) continue;
    std::vector<size_t> got;
    for (size_t i = 0; i < text.size();) got.push_back(i = GraphemeClusterEnd(text, i));
    EXPECT_EQ(got, want) << line;
    ++checked;
  }
  EXPECT_GT(checked, 500);
}

TEST(DisplayWidth, ClustersAndWidths) {
  struct W {
    const char* text;
    size_t width;
  };
  const W cases[] = {
      {"", 0},
      {"abc", 3},
      {"数据库", 6},
      {"ｱｲ", 2},  // halfwidth kana
      {"ＡＢ", 4},
      {"e\xCC\x81", 1},
      {"\xE4\xB8", 2},  // two bytes that are not UTF-8
      {"😀", 2},
      {"\xEF\xBB\xBF", 0},
      {"👍🏽", 2},            // a skin tone modifier
      {"👨\u200D👩\u200D👧", 2},     // a family joined by ZWJ
      {"🇫🇮🇸🇪", 4},                // two flags
      {"❤\uFE0F", 2},             // emoji presentation
      {"\u1112\u1161\u11AB", 2},  // a Hangul syllable in jamo
      {"a👍🏽b", 4},
      {"␊␛", 2},
  };
  for (const W& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
}

}  // namespace
}  // namespace tarvo::output
