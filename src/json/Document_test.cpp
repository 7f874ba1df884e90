#include "json/Document.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

namespace tarvo::json {
namespace {

// What a document prints must be what its parsed value prints, and it must
// accept and refuse exactly what the parser does, with the parser's words.
void expectSameAsValue(const std::string& text, Trailing trailing) {
  SCOPED_TRACE(text.substr(0, 200));
  Result<Value> value = Parse(text, trailing);
  Result<Document> document = Document::Read(text, trailing);
  ASSERT_EQ(document.ok(), value.ok());
  if (!value.ok()) {
    EXPECT_EQ(document.error().text, value.error().text);
    return;
  }
  std::ostringstream printed;
  document->WriteIndentedSorted(printed);
  EXPECT_EQ(printed.str(), WriteIndentedSorted(*value));
  EXPECT_EQ(document->kind(), value->kind());
  std::string compact;
  document->AppendCompactReply(compact, document->Root());
  EXPECT_EQ(compact, WriteCompactReply(*value));
  EXPECT_EQ(WriteIndentedSorted(document->ToValue()), WriteIndentedSorted(*value));
}

TEST(Document, PrintsAndRefusesAsTheValueDoes) {
  const std::string cases[] = {
      // Scalars at the top, with and without text after them.
      "0",
      "-0",
      " 12 ",
      "1.50",
      "1e400",
      "-1e-400",
      "123456789012345678901234567890",
      "9007199254740993",
      "0.0000001",
      "1E+2",
      "123-4",
      "5e+3-1",
      "true",
      "false",
      "null",
      "\"x\" y",
      "\"\"",
      // Containers, empty and spaced.
      "{}",
      "[]",
      " { } ",
      "[ ]",
      "[[],{}]",
      "{\"a\":{},\"b\":[]}",
      "\t{\n\"a\" :\r1 , \"b\" : [ 1 , 2 ] }\n",
      // Keys sorted by bytes, repeated keys resolved to the last.
      "{\"b\":1,\"a\":2,\"B\":3,\"\xC3\xA9\":4,\"aa\":5,\"\":6}",
      "{\"a\":1,\"a\":{\"x\":2},\"b\":0,\"a\":[3]}",
      "{\"k\":1,\"\\u006b\":2}",
      "{\"\\u006b\":1,\"k\":2}",
      // More members than the short sort takes, repeats among them.
      "{\"q\":1,\"p\":2,\"o\":3,\"n\":4,\"m\":5,\"l\":6,\"k\":7,\"j\":8,\"i\":9,\"h\":10,\"g\":11,\"f\":12,"
      "\"e\":13,\"d\":14,\"c\":15,\"b\":16,\"a\":17,\"q\":18,\"a\":19,\"z\":[1,{\"y\":2,\"x\":3}]}",
      // Strings that need decoding or escaping on the way out.
      "[\"a\\\"b\",\"\\\\\",\"\\/\",\"\\u0001\\u001f\",\"\\n\\t\\r\\b\\f\",\"<>&\",\"\x7f\"]",
      "[\"\xE4\xB8\xAD\",\"\xFF\",\"a\xE4\xB8\",\"\\uD83D\\uDE00\",\"\\uD83D\",\"\xE2\x80\xA8\",\"\\u2029\"]",
      "{\"\xFF\":1,\"\xFE\":2,\"\\u0000\":3,\"\xE2\x80\xA8\":4}",
      // Numbers as replies show them.
      "[1.0,1.50,-0.0,1e2,1E-7,0.000001,100000000000000000000000,18446744073709551615,-9007199254740993,"
      "123456789012345,1234567890123456,3.141592653589793238]",
      // Text after the value, and errors of every kind.
      "{} x",
      "{}}",
      "[1,]",
      "{\"a\" 1}",
      "{\"a\":1,}",
      "[1 2]",
      "\"abc",
      "[\"\x01\"]",
      "[\"\\x\"]",
      "[\"\\u12\"]",
      "[01]",
      "[-]",
      "[1.]",
      "[1e]",
      "[tru]",
      "[nul",
      "",
      "  ",
      "{\"a\":",
      "\xEF\xBB\xBF{}",
      std::string(10001, '[') + std::string(10001, ']'),
      std::string(2000, '[') + std::string(2000, ']'),
  };
  for (const std::string& text : cases) {
    for (Trailing trailing : {Trailing::kReject, Trailing::kIgnore}) expectSameAsValue(text, trailing);
  }
}

// Random documents of the shape replies have, with every awkward part mixed
// in, across the writer's flush boundary.
TEST(Document, RandomDocumentsPrintAsValuesDo) {
  std::mt19937 rng(7);
  const std::string scalars[] = {"0",
                                 "-1",
                                 "42",
                                 "1.5",
                                 "2.50",
                                 "1e21",
                                 "1e-7",
                                 "-0",
                                 "1E+400",
                                 "true",
                                 "false",
                                 "null",
                                 "\"plain\"",
                                 "\"\\u00e9\"",
                                 "\"\xC3\xA9\"",
                                 "\"\xFF\"",
                                 "\"a\\nb\"",
                                 "\"\"",
                                 "12345678901234567890",
                                 "0.1",
                                 "\"\xE2\x80\xA8\""};
  const std::string keys[] = {"Id", "id", "Name", "\xC3\xA9t\xC3\xA9", "a\\u0062", "ab", "", "\xFF", "Tags"};
  for (int round = 0; round < 40; ++round) {
    std::string text;
    int depth = 0;
    auto space = [&] { text += std::string(rng() % 3, " \n\t"[rng() % 3]); };
    auto openOrScalar = [&](auto& self) -> void {
      space();
      const unsigned pick = rng() % 10;
      if (depth < 6 && pick < 3 && text.size() < 200000) {
        const bool object = pick == 0;
        text += object ? '{' : '[';
        ++depth;
        const int n = static_cast<int>(rng() % (round % 5 == 0 ? 300 : 20));
        for (int i = 0; i < n; ++i) {
          if (i > 0) text += ',';
          space();
          if (object) {
            text += "\"" + keys[rng() % std::size(keys)] + "\"";
            space();
            text += ':';
          }
          self(self);
        }
        space();
        text += object ? '}' : ']';
        --depth;
      } else {
        text += scalars[rng() % std::size(scalars)];
      }
      space();
    };
    text += "{\"List\":[";
    ++depth;
    const int items = static_cast<int>(50 + rng() % 2000);
    for (int i = 0; i < items; ++i) {
      if (i > 0) text += ',';
      openOrScalar(openOrScalar);
    }
    text += "],\"Total\":1}";
    expectSameAsValue(text, Trailing::kReject);
  }
}

}  // namespace
}  // namespace tarvo::json
