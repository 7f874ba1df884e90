// The JMESPath compliance suite (testdata/compliance): every case of every
// file, results compared as JSON values and errors by kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "jmespath/Jmespath.h"
#include "json/Document.h"
#include "json/Json.h"

namespace tarvo::jmespath {
namespace {

namespace fs = std::filesystem;

ErrorKind kindNamed(const std::string& name) {
  static const std::map<std::string, ErrorKind> kKinds = {
      {"syntax", ErrorKind::kSyntax},
      {"invalid-type", ErrorKind::kInvalidType},
      {"invalid-value", ErrorKind::kInvalidValue},
      {"invalid-arity", ErrorKind::kInvalidArity},
      {"unknown-function", ErrorKind::kUnknownFunction},
  };
  auto it = kKinds.find(name);
  if (it == kKinds.end()) ADD_FAILURE() << "unknown error kind " << name;
  return it == kKinds.end() ? ErrorKind::kTooLarge : it->second;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sorted keys and numbers written from their value make two equal JSON
// values print the same.
std::string canonical(const json::Value& v) { return json::WriteCompactSorted(v); }

TEST(Compliance, EveryCase) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(TARVO_JMESPATH_COMPLIANCE_DIR)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  size_t cases = 0;
  for (const fs::path& file : files) {
    const std::string text = readFile(file);
    Result<json::Value> suite = json::Parse(text);
    ASSERT_TRUE(suite.ok()) << file << ": " << suite.error().text;
    // Each group's data also as its own text, members in their order.
    Result<json::Document> suiteText = json::Document::Read(text);
    ASSERT_TRUE(suiteText.ok());
    std::optional<json::Document::Node> groupNode = suiteText->First(suiteText->Root());
    for (size_t g = 0; g < suite->Items().size(); ++g, groupNode = suiteText->Next(*groupNode, false)) {
      const json::Value& group = suite->Items()[g];
      const json::Value* given = group.Find("given");
      const json::Value* list = group.Find("cases");
      ASSERT_TRUE(given && list) << file;
      std::optional<json::Document> givenText;
      std::string scratch;
      for (auto k = suiteText->First(*groupNode); k; k = suiteText->Next(*k, true)) {
        if (suiteText->String(*k, scratch) != "given") continue;
        auto read = json::Document::Read(std::string(suiteText->Token(suiteText->ValueOf(*k))));
        ASSERT_TRUE(read.ok());
        givenText.emplace(std::move(read.value()));
      }
      ASSERT_TRUE(givenText);
      for (const json::Value& c : list->Items()) {
        const std::string expression = c.Find("expression")->AsString();
        SCOPED_TRACE(file.filename().string() + " group " + std::to_string(g) + ": " + expression);
        ++cases;
        Result<Expression> compiled = Compile(expression);
        Result<json::Value> result = compiled.ok() ? Search(*compiled, *given) : compiled.error();
        // Searching the text finds what searching the value does.
        Result<json::Value> overText = compiled.ok() ? Search(*compiled, *givenText) : compiled.error();
        Result<std::string> asText = compiled.ok() ? SearchText(*compiled, *givenText) : compiled.error();
        ASSERT_EQ(overText.ok(), result.ok());
        ASSERT_EQ(asText.ok(), result.ok());
        if (result.ok()) {
          EXPECT_EQ(canonical(*overText), canonical(*result));
          Result<json::Value> readBack = json::Parse(*asText);
          ASSERT_TRUE(readBack.ok()) << *asText;
          EXPECT_EQ(canonical(*readBack), canonical(*result));
        } else {
          EXPECT_EQ(asText.error().text, result.error().text);
          EXPECT_EQ(overText.error().text, result.error().text);
        }
        if (const json::Value* error = c.Find("error")) {
          ASSERT_FALSE(result.ok()) << "got " << canonical(*result);
          EXPECT_EQ(KindOf(result.error()), kindNamed(error->AsString())) << result.error().text;
          // Faults the text alone shows are found before any data is seen.
          if (error->AsString() != "invalid-type") {
            EXPECT_FALSE(compiled.ok());
          }
        } else if (const json::Value* expected = c.Find("result")) {
          ASSERT_TRUE(result.ok()) << result.error().text;
          EXPECT_EQ(canonical(*result), canonical(*expected));
        } else {
          EXPECT_TRUE(result.ok()) << result.error().text;
        }
      }
    }
  }
  EXPECT_GT(cases, 500u);
}

}  // namespace
}  // namespace tarvo::jmespath
