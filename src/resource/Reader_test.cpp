/*
 * Tests resource::Reader against a small embedded test tree and against the shipped catalogue.
 * Each case reads one path through a fresh Reader with a fixed clock. It then checks either the
 * exact bytes returned with nothing logged, or the exact error text with the one time-stamped line
 * logged for it. The cases show that a lookup takes the path as given: case matters, and leading
 * slashes, dot segments and doubled slashes are not cleaned up.
 */
#include "resource/Reader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "resource/Metadatas.h"
#include "resource_test_tree.h"
#include "testing/World.h"

namespace tarvo::resource {
namespace {

// The clock's 999999 microseconds never show, because the stamp prints whole seconds, so 07:08:09
// stays 07:08:09.
Clock fixedClock() { return testing::FixedLocalTime(testing::Utc(2024, 3, 5, 7, 8, 9, 999999)); }

TEST(ResourceReader, ReadsByExactCleanPath) {
  struct Case {
    const char* path;
    const char* content;  // nullptr: the read fails with err
    const char* err;
  };
  const Case cases[] = {
      {"products.json", "{\"products\":[]}", ""},
      {"widget/DescribeWidgets.json", "{\r\n  \"name\": \"DescribeWidgets\"\r\n}", ""},
      // "-" sorts before "/": the lookup must still find both folders.
      {"widget-x/Empty.json", "", ""},
      {"widget/describewidgets.json", nullptr,
       "open api-meta/widget/describewidgets.json: file does not exist"},
      {"widget", nullptr, "read api-meta/widget: is a directory"},
      {"", nullptr, "open api-meta/: file does not exist"},
      {"/products.json", nullptr, "open api-meta//products.json: file does not exist"},
      {"./products.json", nullptr, "open api-meta/./products.json: file does not exist"},
      {"widget/../products.json", nullptr,
       "open api-meta/widget/../products.json: file does not exist"},
      {"widget//DescribeWidgets.json", nullptr,
       "open api-meta/widget//DescribeWidgets.json: file does not exist"},
      {"widget/", nullptr, "open api-meta/widget/: file does not exist"},
      {"api-meta/products.json", nullptr,
       "open api-meta/api-meta/products.json: file does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::ostringstream err;
    // Each case gets a fresh stream, so each expected log holds exactly one line.
    Reader reader(embedded::resource_test_tree(), err, fixedClock());
    Result<std::string> got = reader.ReadFrom(c.path);
    if (c.content != nullptr) {
      ASSERT_TRUE(got.ok()) << got.error().text;
      EXPECT_EQ(got.value(), std::string(c.content));
      EXPECT_EQ(err.str(), "");
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().text, c.err);
      EXPECT_EQ(err.str(), "2024/03/05 07:08:09 Error reading file: " + std::string(c.err) + "\n");
    }
  }
}

TEST(ResourceReader, DefaultReaderHoldsTheShippedCatalogue) {
  std::ostringstream err;
  Result<std::string> got = Reader(Metadatas(), err, fixedClock()).ReadFrom("products.json");
  ASSERT_TRUE(got.ok()) << got.error().text;
  // Only the opening brace is checked, so the test does not depend on the catalogue's contents.
  EXPECT_TRUE(got.value().starts_with("{")) << got.value().substr(0, 20);
}

}  // namespace
}  // namespace tarvo::resource
