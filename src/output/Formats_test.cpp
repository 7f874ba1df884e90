#include "output/Formats.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvo::output {
namespace {

struct Case {
  const char* input;
  Format format;
  const char* want;
};

void check(const Case& c) {
  SCOPED_TRACE(c.input);
  Result<json::Value> v = json::Parse(c.input);
  ASSERT_TRUE(v.ok()) << v.error().text;
  std::ostringstream printed;
  Write(printed, *v, c.format);
  EXPECT_EQ(printed.str(), c.want);
  // Read in its text, the same value prints the same bytes.
  Result<json::Document> d = json::Document::Read(c.input);
  ASSERT_TRUE(d.ok());
  std::ostringstream fromText;
  Write(fromText, *d, c.format);
  EXPECT_EQ(fromText.str(), c.want);
}

TEST(Write, Text) {
  const Case cases[] = {
      {R"("a b\tc")", Format::kText, "a b\tc\n"},
      {"null", Format::kText, "\n"},
      {"12345678901234567890123", Format::kText, "12345678901234567890123\n"},
      {"1.50", Format::kText, "1.5\n"},
      {"true", Format::kText, "true\n"},
      {R"(["i-1","i-2"])", Format::kText, "i-1\ni-2\n"},
      {"[]", Format::kText, ""},
      {R"([null, 1, "x"])", Format::kText, "\n1\nx\n"},
      {R"({"b": 2, "a": "x", "c": null})", Format::kText, "x\t2\t\n"},
      {R"([{"Id":"i-1","Tags":{"k":"<v>"}},["a",[1,2]]])", Format::kText, "i-1\t{\"k\":\"<v>\"}\na\t[1,2]\n"},
      {R"({"a": 1, "a": 2})", Format::kText, "2\n"},
      // Objects of an array over the union of their keys, so that a column
      // is the same field on every line.
      {R"([{"b":2,"c":3},{"a":1,"c":4},{}])", Format::kText, "\t2\t3\n1\t\t4\n\t\t\n"},
      {R"([{"Id":"i-1"},"x",{"Tag":"t"}])", Format::kText, "i-1\t\nx\n\tt\n"},
      // Strings stay raw: a tab or line feed in one spans fields or lines.
      {R"([{"a":"x\ty","b":"z"}])", Format::kText, "x\ty\tz\n"},
  };
  for (const Case& c : cases) check(c);
}

TEST(Write, Jsonl) {
  const Case cases[] = {
      {R"([{"b":1,"a":"<&>"},2,"s"])", Format::kJsonl, "{\"a\":\"<&>\",\"b\":1}\n2\n\"s\"\n"},
      {"[]", Format::kJsonl, ""},
      {R"({"x": [1, 2], "y": {}})", Format::kJsonl, "{\"x\":[1,2],\"y\":{}}\n"},
      {"9007199254740993", Format::kJsonl, "9007199254740993\n"},
  };
  for (const Case& c : cases) check(c);
}

TEST(Write, Json) {
  const Case cases[] = {
      {R"({"b": 1, "a": [true]})", Format::kJson, "{\n\t\"a\": [\n\t\ttrue\n\t],\n\t\"b\": 1\n}\n"},
      {R"("x")", Format::kJson, "\"x\"\n"},
      {"null", Format::kJson, "null\n"},
  };
  for (const Case& c : cases) check(c);
}

TEST(Write, Table) {
  const Case cases[] = {
      // Header from the union of keys; missing cells stay empty; trailing
      // empty cells leave no blanks at the line's end.
      {R"([{"Name":"web","Id":"i-1"},{"Id":"i-22","State":"Running"}])", Format::kTable,
       "Id    Name  State\n"
       "i-1   web\n"
       "i-22        Running\n"},
      // Wide characters take two columns.
      {R"([{"Name":"数据库","Id":1},{"Name":"db","Id":22}])", Format::kTable,
       "Id  Name\n"
       "1   数据库\n"
       "22  db\n"},
      {R"([{"a":"数据","b":"x"},{"a":"abcde","b":"y"}])", Format::kTable,
       "a      b\n"
       "数据   x\n"
       "abcde  y\n"},
      {R"({"Zone":"z1","Count":3,"Tags":["a"]})", Format::kTable,
       "Count  3\n"
       "Tags   [\"a\"]\n"
       "Zone   z1\n"},
      {"[]", Format::kTable, ""},
      // Objects without keys: nothing.
      {"[{}, {}]", Format::kTable, ""},
      {"{}", Format::kTable, ""},
      // Controls never reach the terminal raw: C0 and DEL as Control
      // Pictures, C1 as U+FFFD, one column each, in cells and keys.
      {R"([{"Name":"a\nb\u001b[2J","Id":1},{"Name":"tab\there\u007f","Id":22}])", Format::kTable,
       "Id  Name\n"
       "1   a␊b␛[2J\n"
       "22  tab␉here␡\n"},
      {R"({"k\r":"\u0085x\u0000"})", Format::kTable, "k␍  �x␀\n"},
      {R"(["a\nb", [1, "\u0007"]])", Format::kTable, "a␊b\n1\t␇\n"},
      // Widths count grapheme clusters: an emoji with a skin tone, or a
      // family joined by ZWJ, is two columns.
      {R"([{"a":"👍🏽","b":"x"},{"a":"👨‍👩‍👧","b":"y"},{"a":"abc","b":"z"}])", Format::kTable,
       "a    b\n"
       "👍🏽   x\n"
       "👨‍👩‍👧   y\n"
       "abc  z\n"},
      {R"(["a", {"b": 1}])", Format::kTable, "a\n1\n"},
      {R"("plain")", Format::kTable, "plain\n"},
  };
  for (const Case& c : cases) check(c);
}

TEST(ParseFormat, Names) {
  EXPECT_EQ(ParseFormat("json"), Format::kJson);
  EXPECT_EQ(ParseFormat("text"), Format::kText);
  EXPECT_EQ(ParseFormat("jsonl"), Format::kJsonl);
  EXPECT_EQ(ParseFormat("table"), Format::kTable);
  for (const char* bad : {"", "JSON", "yaml", "table "}) EXPECT_FALSE(ParseFormat(bad)) << bad;
  EXPECT_EQ(FormatNames(), "json, text, jsonl or table");
}

// A format that streams pages prints the list that arrived page by page
// where the reply's list stands; one that takes pages whole never leaves the
// list out.
TEST(Write, PagedListsWhereTheyStand) {
  Result<json::Value> v = json::Parse(R"({"Items": [], "Total": 2})");
  ASSERT_TRUE(v.ok());
  const json::Hole hole{&v->Members()[0].second, [](std::ostream& out) { out << "[PAGES]"; }};
  struct Want {
    Format format;
    PageItems pages;
    const char* printed;
  };
  const Want wants[] = {
      {Format::kJson, PageItems::kIndented, "{\n\t\"Items\": [PAGES],\n\t\"Total\": 2\n}\n"},
      {Format::kText, PageItems::kCompact, "[PAGES]\t2\n"},
      {Format::kJsonl, PageItems::kCompact, "{\"Items\":[PAGES],\"Total\":2}\n"},
      {Format::kTable, PageItems::kWhole, "Items  []\nTotal  2\n"},
  };
  ASSERT_EQ(Formats().size(), std::size(wants));
  for (const Want& w : wants) {
    SCOPED_TRACE(RowOf(w.format).name);
    EXPECT_EQ(RowOf(w.format).pages, w.pages);
    std::ostringstream printed;
    Write(printed, *v, w.format, hole);
    EXPECT_EQ(printed.str(), w.printed);
  }
}

}  // namespace
}  // namespace tarvo::output

namespace tarvo::output {
namespace {

// An object's table writes each value as it is read, in pieces of the
// writer's size: the line must be what picturing the whole cell shows.
TEST(Write, TableOfALargeObjectShowsEveryCharacterOnce) {
  std::string input = "{\"k\":[";
  std::string cellText = "[";
  for (int i = 0; i < 20000; ++i) {
    if (i > 0) input += ',', cellText += ',';
    input += "\"a\\u0085b\\u007f\xE4\xB8\xAD\"";
    cellText +=
        "\"a\xEF\xBF\xBD"
        "b\xE2\x90\xA1\xE4\xB8\xAD\"";
  }
  input += "],\"key\":null,\"\":\"\"}";
  cellText += "]";
  check({input.c_str(), Format::kTable,
         ("\n"
          "k    " +
          cellText + "\nkey\n")
             .c_str()});
}

}  // namespace
}  // namespace tarvo::output
