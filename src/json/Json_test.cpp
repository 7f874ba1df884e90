/*
 * Tests for the JSON reader and writers, driven through the public functions only. Parse is
 * checked for lenient string decoding, exact error texts, both trailing modes, repeated keys, kept
 * number texts and the depth limit. The writers are checked for layout, escaping and number form,
 * and the stream writers are compared with the string writers, with and without a Hole. Most tests
 * are tables of cases run in a loop under SCOPED_TRACE, so a failure names its input. Writer tests
 * build their values with Parse, so a change in the reader can also show up there.
 */
#include "json/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tarvo::json {
namespace {

// Collapses a parse into one string so cases can compare error texts directly; a parse that
// succeeds yields "(no error)", which never equals an expected error.
std::string parseError(std::string_view text, Trailing trailing = Trailing::kReject) {
  Result<Value> r = Parse(text, trailing);
  return r.ok() ? "(no error)" : r.error().text;
}

TEST(Parse, StringsDecodeLeniently) {
  struct Case { std::string text; std::string want; };
  const Case cases[] = {
      {"\"\xE4\xB8\xAD\"", "\xE4\xB8\xAD"},
      // A cut sequence gives one U+FFFD per byte.
      {"\"a\xE4\xB8\"", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\"\xFF\"", "\xEF\xBF\xBD"},
      {"\"\xC0\xAF\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong "/"
      {"\"\xED\xA0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"\"\xF4\x90\x80\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // > U+10FFFF
      {"\"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80"},
      {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
      {"\"\\uD83D\"", "\xEF\xBF\xBD"},
      {"\"\\uDE00\"", "\xEF\xBF\xBD"},
      {"\"\\uD83Dx\"", "\xEF\xBF\xBDx"},
      {"\"\\uD83D\\u0041\"", "\xEF\xBF\xBD" "A"},
      {"\"\\uD83D\\uD83D\\uDE00\"", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"\"\\u00e9\\/\\b\\f\\n\\r\\t\\\"\\\\\"", "\xC3\xA9/\b\f\n\r\t\"\\"},
      {"\"\\u003c\\u2028\"", "<\xE2\x80\xA8"},
      {std::string("\"\\u0000\x7f\"", 9), std::string("\0\x7f", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The default Trailing::kReject applies here; each input is a single string with nothing after
    // it.
    Result<Value> r = Parse(c.text);
    ASSERT_TRUE(r.ok()) << r.error().text;
    EXPECT_EQ(r->kind(), Value::Kind::kString);
    EXPECT_EQ(r->AsString(), c.want);
  }
}

TEST(Parse, ErrorTexts) {
  struct Case { std::string text; const char* want; };
  const Case cases[] = {
      {"", "unexpected end of JSON input"},
      {" \n\t\r", "unexpected end of JSON input"},
      {"{\"a\":", "unexpected end of JSON input"},
      {"[1,", "unexpected end of JSON input"},
      {"\"abc", "unexpected end of JSON input"},
      {"\"\\u12", "unexpected end of JSON input"},
      {"1.", "unexpected end of JSON input"},
      {"-", "unexpected end of JSON input"},
      {"1e+", "unexpected end of JSON input"},
      {"nul", "unexpected end of JSON input"},
      {"\xEF\xBB\xBF{}", "invalid character '\xC3\xAF' looking for beginning of value"},
      {"'a'", "invalid character '\\'' looking for beginning of value"},
      {"\\", "invalid character '\\\\' looking for beginning of value"},
      {"+1", "invalid character '+' looking for beginning of value"},
      {".5", "invalid character '.' looking for beginning of value"},
      {"NaN", "invalid character 'N' looking for beginning of value"},
      {"\x85", "invalid character '\\u0085' looking for beginning of value"},
      {"\x01", "invalid character '\\x01' looking for beginning of value"},
      {"[1,]", "invalid character ']' looking for beginning of value"},
      {"{\"a\" 1}", "invalid character '1' after object key"},
      {"{\"a\":1 \"b\":2}", "invalid character '\"' after object key:value pair"},
      {"[1 2]", "invalid character '2' after array element"},
      {"{} x", "invalid character 'x' after top-level value"},
      {"01", "invalid character '1' after top-level value"},
      {"\"a\nb\"", "invalid character '\\n' in string literal"},
      {"\"a\x01\"", "invalid character '\\x01' in string literal"},
      {"\"a\tb\"", "invalid character '\\t' in string literal"},
      {"-x", "invalid character 'x' in numeric literal"},
      {"1.e5", "invalid character 'e' after decimal point in numeric literal"},
      {"1ex", "invalid character 'x' in exponent of numeric literal"},
      {"{1:2}", "invalid character '1' looking for beginning of object key string"},
      {"{\"a\":1,}", "invalid character '}' looking for beginning of object key string"},
      {"trux", "invalid character 'x' in literal true (expecting 'e')"},
      {"fase", "invalid character 's' in literal false (expecting 'l')"},
      {"\"\\x\"", "invalid character 'x' in string escape code"},
      {"\"\\u12g4\"", "invalid character 'g' in \\u hexadecimal character escape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseError(c.text), c.want);
  }
}

TEST(Parse, Trailing) {
  struct Case { const char* text; Trailing trailing; const char* want; };
  // With kIgnore, decoding stops where the first value ends, so "12x" reads as 12 and "truex" as
  // true. With kReject, only trailing white space such as " \r\n" is accepted.
  const Case cases[] = {
      {"{\"a\":1} \r\n", Trailing::kReject, "{\"a\":1}"},
      {"{\"a\":1} x", Trailing::kIgnore, "{\"a\":1}"},
      {"[1] [2]", Trailing::kIgnore, "[1]"},
      {"12x", Trailing::kIgnore, "12"},
      {"truex", Trailing::kIgnore, "true"},
      {"\"a\"\"b\"", Trailing::kIgnore, "\"a\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Value> r = Parse(c.text, c.trailing);
    ASSERT_TRUE(r.ok()) << r.error().text;
    EXPECT_EQ(WriteCompactSorted(*r), c.want);
  }
  // The first value must still be whole.
  EXPECT_EQ(parseError("{\"a\":1 x", Trailing::kIgnore),
            "invalid character 'x' after object key:value pair");
  // An empty input fails with kIgnore too, because there is no first value to stop after.
  EXPECT_EQ(parseError("", Trailing::kIgnore), "unexpected end of JSON input");
}

TEST(Parse, DuplicateKeysKeptInOrderLastFound) {
  // Members keeps all three members in input order while Find returns the last "a". Both sorted
  // writers print "a" once, with the value 3.
  Result<Value> r = Parse(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->Members().size(), 3u);
  EXPECT_EQ(r->Members()[0].first, "a");
  EXPECT_EQ(r->Members()[0].second.NumberText(), "1");
  EXPECT_EQ(r->Find("a")->NumberText(), "3");
  EXPECT_EQ(r->Find("c"), nullptr);
  EXPECT_EQ(WriteIndentedSorted(*r), "{\n\t\"a\": 3,\n\t\"b\": 2\n}");
  EXPECT_EQ(WriteCompactSorted(*r), R"({"a":3,"b":2})");
}

TEST(Parse, NumbersKeepTheirText) {
  // Each literal keeps its exact text, including "-0.0", "1E+2" and an integer too large for 64
  // bits. 1e400 is beyond the double range, so AsDouble gives infinity.
  Result<Value> r = Parse("[0, -0.0, 1E+2, 12345678901234567890123, 1e400]");
  ASSERT_TRUE(r.ok());
  std::vector<std::string> texts;
  for (const Value& v : r->Items()) texts.push_back(v.NumberText());
  EXPECT_EQ(texts, (std::vector<std::string>{"0", "-0.0", "1E+2", "12345678901234567890123",
                                             "1e400"}));
  EXPECT_TRUE(std::isinf(r->Items()[4].AsDouble()));
}

TEST(Value, AsInt64) {
  struct Case { const char* text; std::optional<int64_t> want; };
  // Both 64-bit bounds are checked: INT64_MIN is accepted and INT64_MAX + 1 is refused. "1.0" and
  // "1e2" name integers but are refused because they have a fraction or an exponent.
  const Case cases[] = {
      {"1", 1},
      {"-0", 0},
      {"2", 2},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"1.0", std::nullopt},
      {"1e2", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Value> r = Parse(c.text);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->AsInt64(), c.want);
  }
}

// Builds depth openers, then inner, then depth closers; for example nested(2, "[", "", "]") gives
// "[[]]".
std::string nested(size_t depth, const char* open, const char* inner, const char* close) {
  std::string s;
  for (size_t i = 0; i < depth; ++i) s += open;
  s += inner;
  for (size_t i = 0; i < depth; ++i) s += close;
  return s;
}

TEST(Parse, DeepNesting) {
  struct Case { size_t depth; const char* open; const char* inner; const char* close; bool ok; };
  // The limit is 10000 containers. An empty innermost array closes without pushing a frame, so
  // 10000 "[" leave 9999 frames. 10001 "[" reach the 10001st bracket with 10000 frames on the
  // stack and fail. The expected error names the first byte of the opener. Cases that parse also
  // round-trip through the indented writer, which shows the writers handle the same depth.
  const Case cases[] = {
      {10000, "[", "", "]", true},
      {10000, "{\"a\":", "1", "}", true},
      {10001, "[", "", "]", false},
      {100000, "[", "", "]", false},
      {1000000, "{\"a\":", "1", "}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << c.open);
    const std::string text = nested(c.depth, c.open, c.inner, c.close);
    Result<Value> r = Parse(text);
    ASSERT_EQ(r.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(r.error().text, std::string("invalid character '") + c.open[0] +
                                    "' exceeded max depth");
      continue;
    }
    // The input has no blanks and no repeated or unsorted keys, so the compact sorted text equals
    // it byte for byte.
    EXPECT_EQ(WriteCompactSorted(*r), text);
    Result<Value> again = Parse(WriteIndentedSorted(*r));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(WriteCompactSorted(*again), text);
  }
}

TEST(WriteIndentedSorted, Layout) {
  struct Case { const char* text; const char* want; };
  const Case cases[] = {
      {R"({"b":1,"a":{"y":[1,2],"x":"<"}})",
       "{\n\t\"a\": {\n\t\t\"x\": \"<\",\n\t\t\"y\": [\n\t\t\t1,\n\t\t\t2\n\t\t]\n\t},\n\t\"b\": 1\n}"},
      {R"({"e":{},"f":[ ],"n":null,"t":true,"F":false})",
       "{\n\t\"F\": false,\n\t\"e\": {},\n\t\"f\": [],\n\t\"n\": null,\n\t\"t\": true\n}"},
      {"{}", "{}"},
      {"[]", "[]"},
      {"\"x&y\"", "\"x&y\""},
      {"[{\"b\":1,\"a\":2}]", "[\n\t{\n\t\t\"a\": 2,\n\t\t\"b\": 1\n\t}\n]"},
      {R"({"k<>&":"\u003c/a\u003e\u0026\u2028\u00ff\ud800"})",
       "{\n\t\"k<>&\": \"</a>&\\u2028\xC3\xBF\xEF\xBF\xBD\"\n}"},
      {R"({"m":"a\u0001\b\f\u007f"})", "{\n\t\"m\": \"a\\u0001\\u0008\\u000c\x7f\"\n}"},
      {R"({"big":12345678901234567890,"f":1.0,"e":1E2})",
       "{\n\t\"big\": 12345678901234567890,\n\t\"e\": 100,\n\t\"f\": 1\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Value> r = Parse(c.text);
    ASSERT_TRUE(r.ok()) << r.error().text;
    EXPECT_EQ(WriteIndentedSorted(*r), c.want);
  }
}

TEST(WriteIndentedSorted, InvalidBytesShowAsReplacementCharacter) {
  // Values built in code may still hold broken UTF-8; keys that differ only
  // there print once, with the value of the later key in byte order.
  Value v = Value::Object({{"a\xFF", Value::Number("2")},
                           {"a\xFE", Value::Number("1")},
                           {"s", Value::String("x\xE4\xB8")}});
  // Both keys print as "a" followed by U+FFFD, so only one appears. In raw bytes FE sorts before
  // FF, so the member printed is the later key, a\xFF, with its value 2.
  EXPECT_EQ(WriteIndentedSorted(v),
            "{\n\t\"a\xEF\xBF\xBD\": 2,\n\t\"s\": \"x\xEF\xBF\xBD\xEF\xBF\xBD\"\n}");
}

// The stream writers give the string writers' bytes, also when the text
// passes through the stream in several pieces; a hole filled with the text
// its value would have had changes nothing.
TEST(StreamWriters, SameBytesAsStrings) {
  std::string big = R"({"Meta":{"Id":"m","L":[)";
  for (int i = 0; i < 3000; ++i) big += (i ? "," : "") + std::string(R"({"n":)") + std::to_string(i) + R"(,"s":"x\u0001"})";
  big += R"(]},"Z":[1,[]]})";
  const std::vector<std::string> texts = {big, R"({"a":{"L":[],"b":{}},"L":[{"x":[1,2]}]})", "[]", R"("s")"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    Result<Value> r = Parse(text);
    ASSERT_TRUE(r.ok()) << r.error().text;
    std::ostringstream indented, compact;
    WriteIndentedSorted(indented, *r);
    WriteCompactReply(compact, *r);
    EXPECT_EQ(indented.str(), WriteIndentedSorted(*r));
    EXPECT_EQ(compact.str(), WriteCompactReply(*r));

    // Every array in a member, at depth 1 and 2, as the hole.
    std::vector<std::pair<const Value*, size_t>> arrays;
    // Collects every array that is a member of the top-level object (depth 1) or of an object
    // inside it (depth 2), with its depth. These become holes below.
    if (r->kind() == Value::Kind::kObject) {
      for (const Value::Member& m : r->Members()) {
        if (m.second.kind() == Value::Kind::kArray) arrays.emplace_back(&m.second, 1);
        if (m.second.kind() != Value::Kind::kObject) continue;
        for (const Value::Member& inner : m.second.Members()) {
          if (inner.second.kind() == Value::Kind::kArray) arrays.emplace_back(&inner.second, 2);
        }
      }
    }
    for (const auto& [array, depth] : arrays) {
      std::ostringstream holed, holedCompact;
      // The indented filler must know the array's depth, so that its lines after the first get as
      // many tabs as the writer would give them.
      WriteIndentedSorted(holed, *r, Hole{array, [array = array, depth = depth](std::ostream& o) {
                                            std::string piece;
                                            AppendIndentedSorted(piece, *array, depth);
                                            o << piece;
                                          }});
      // Compact text is a single line, so the compact filler needs no depth.
      WriteCompactReply(holedCompact, *r, Hole{array, [array = array](std::ostream& o) {
                                                std::string piece;
                                                AppendCompactReply(piece, *array);
                                                o << piece;
                                              }});
      // Equal bytes show that the writer emits nothing in place of the hole's value besides what
      // fill writes.
      EXPECT_EQ(holed.str(), WriteIndentedSorted(*r)) << depth;
      EXPECT_EQ(holedCompact.str(), WriteCompactReply(*r)) << depth;
    }
  }
}

TEST(StreamWriters, HoleIsWrittenByItsFiller) {
  Result<Value> r = Parse(R"({"b":{"L":[1,2]},"a":1})");
  ASSERT_TRUE(r.ok());
  std::ostringstream out;
  // Hole::at is matched by address, so it must point into r itself, which is why it comes from
  // Find. The filler's text replaces [1,2] exactly, while the indentation around it is still the
  // writer's.
  WriteIndentedSorted(out, *r, Hole{r->Find("b")->Find("L"), [](std::ostream& o) { o << "<here>"; }});
  EXPECT_EQ(out.str(), "{\n\t\"a\": 1,\n\t\"b\": {\n\t\t\"L\": <here>\n\t}\n}");
}

TEST(WriteCompactSorted, RequestBody) {
  // Set replaces both "Action" members with one member at the end. Sorting by bytes puts "Action"
  // and "Version" before "b" and "h". WriteCompactSorted escapes <, & and >.
  Result<Value> r =
      Parse(R"({"Action":"x","b":[1,{"z":null,"a":true}],"Version":"v","h":"<a&b>","Action":"y"})");
  ASSERT_TRUE(r.ok());
  r->Set("Action", Value::String("DescribeWidgets"));
  EXPECT_EQ(r->Find("Action")->AsString(), "DescribeWidgets");
  EXPECT_EQ(WriteCompactSorted(*r),
            R"({"Action":"DescribeWidgets","Version":"v","b":[1,{"a":true,"z":null}],)"
            R"("h":"\u003ca\u0026b\u003e"})");
}

TEST(Numbers, ThroughDoubleUnlessChanged) {
  struct Case { const char* text; const char* want; };
  // 9007199254740993 is 2^53 + 1, which as a double becomes 9007199254740992, another integer, so
  // its digits are kept. 1000000000000000000000 converts to exactly 1e21 and is therefore printed
  // as 1e+21. 9007199254740993.0 has a fraction, so it goes through the double and gives ...992.
  // 1e-400 underflows to 0 and keeps its sign.
  const Case cases[] = {
      {"0", "0"},
      {"-0", "-0"},
      {"-0.0", "-0"},
      {"1.0", "1"},
      {"1E2", "100"},
      {"123e-2", "1.23"},
      {"0.1", "0.1"},
      {"1e20", "100000000000000000000"},
      {"1e21", "1e+21"},
      {"0.000001", "0.000001"},
      {"0.0000001", "1e-7"},
      {"-1e-7", "-1e-7"},
      {"1.5e300", "1.5e+300"},
      {"1e-10", "1e-10"},
      {"5e-324", "5e-324"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      {"1e-400", "0"},
      {"-1e-400", "-0"},
      // Beyond the double range nothing truer than the text exists.
      {"1e400", "1e400"},
      {"-1e400", "-1e400"},
      // Integers: through the double while it names the same integer.
      {"9007199254740992", "9007199254740992"},
      {"9007199254740993", "9007199254740993"},
      {"-9007199254740993", "-9007199254740993"},
      {"12345678901234567890", "12345678901234567890"},
      {"18446744073709551616", "18446744073709551616"},  // 2^64: exact, shortest differs
      {"18014398509481984", "18014398509481984"},        // 2^54
      {"1000000000000000000000", "1e+21"},
      {"100000000000000000000000000001", "100000000000000000000000000001"},
      // A fraction or exponent was a double on the other side already.
      {"9007199254740993.0", "9007199254740992"},
      {"12345678901234567890e0", "12345678901234567000"},
      {"-1.5E-7", "-1.5e-7"},
      {"120e-3", "0.12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Value> r = Parse(c.text);
    ASSERT_TRUE(r.ok()) << r.error().text;
    EXPECT_EQ(WriteCompactSorted(*r), c.want);
    EXPECT_EQ(WriteIndentedSorted(*r), c.want);
  }
}

TEST(FormatDouble, Forms) {
  struct Case { double d; const char* want; };
  // These cases sit at the edges of plain notation. 1e-6 stays plain, while the double just below
  // it takes exponent form. 999999999999999900000 is below 1e21 and stays plain; 1e21 itself takes
  // exponent form.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-6, "0.000001"},
      {9.999999999999997e-7, "9.999999999999997e-7"},
      {1e21, "1e+21"},
      {999999999999999900000.0, "999999999999999900000"},
      {2.5e-10, "2.5e-10"},
      {1.5e300, "1.5e+300"},
      {-123.456, "-123.456"},
      {1e100, "1e+100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(FormatDouble(c.d), c.want);
  }
}

TEST(AppendQuoted, Escapes) {
  struct Case { std::string s; HtmlChars html; std::string want; };
  const Case cases[] = {
      {"\"\\\n\r\t", HtmlChars::kKeep, R"("\"\\\n\r\t")"},
      {"\b\f\x1b\x01\x1f", HtmlChars::kKeep, R"("\u0008\u000c\u001b\u0001\u001f")"},
      {std::string("\0", 1), HtmlChars::kKeep, R"("\u0000")"},
      {"\x7f/", HtmlChars::kEscape, "\"\x7f/\""},
      {"<a>&", HtmlChars::kEscape, R"("\u003ca\u003e\u0026")"},
      {"<a>&", HtmlChars::kKeep, R"("<a>&")"},
      {"\xE2\x80\xA8\xE2\x80\xA9", HtmlChars::kKeep, R"("\u2028\u2029")"},
      {"\xE2\x80\xA8", HtmlChars::kEscape, R"("\u2028")"},
      {"x\xE4\xB8", HtmlChars::kEscape, R"("x\ufffd\ufffd")"},
      {"\xFF\xC0\xAF", HtmlChars::kKeep, R"("\ufffd\ufffd\ufffd")"},
      {"\xE4\xB8\xAD\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD", HtmlChars::kEscape,
       "\"\xE4\xB8\xAD\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    // Starting with "x" checks that AppendQuoted appends to out rather than replacing it.
    std::string out = "x";
    AppendQuoted(out, c.s, c.html);
    EXPECT_EQ(out, "x" + c.want);
  }
}

}  // namespace
}  // namespace tarvo::json

namespace tarvo::json {
namespace {

// Text that reads back as the value itself: what a merged reply is read
// from before a query walks it, where member order and number texts count.
TEST(Write, CompactAsReadKeepsOrderRepeatsAndNumberTexts) {
  struct Case {
    const char* input;
    const char* want;
  };
  const Case cases[] = {
      {R"({"b": 1.50, "a": [1e2, {"x": 1, "x": 2}], "c": "\u00e9<\n"})",
       "{\"b\":1.50,\"a\":[1e2,{\"x\":1,\"x\":2}],\"c\":\"\xC3\xA9<\\n\"}"},
      {"[-0, 12345678901234567890, 1E-7, {}, []]", "[-0,12345678901234567890,1E-7,{},[]]"},
      {R"("\ud83d\ude00\u2028")", "\"\xF0\x9F\x98\x80\\u2028\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Result<Value> v = Parse(c.input);
    ASSERT_TRUE(v.ok());
    std::string text;
    AppendCompactAsRead(text, *v);
    EXPECT_EQ(text, c.want);
    std::ostringstream streamed;
    // The stream writer must give the same bytes as the appending form for each case.
    WriteCompactAsRead(streamed, *v);
    EXPECT_EQ(streamed.str(), c.want);
  }
}

}  // namespace
}  // namespace tarvo::json
