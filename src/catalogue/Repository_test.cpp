#include "catalogue/Repository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>

#include "base/Strings.h"
#include "catalogue/MapReader_test.h"
#include "catalogue_dup_tree.h"
#include "catalogue_noproducts_tree.h"
#include "catalogue_test_tree.h"
#include "resource/Reader.h"

namespace tarvo::catalogue {
namespace {

constexpr const char* kStamp = "2024/03/05 07:08:09 ";

std::shared_ptr<const Reader> treeReader(const resource::Tree& tree, std::ostream& err) {
  return std::make_shared<resource::Reader>(
      tree, err, [] { return resource::LocalTime{2024, 3, 5, 7, 8, 9}; });
}

class RepositoryTest : public ::testing::Test {
 protected:
  std::ostringstream err;
  Repository repo = LoadRepository(treeReader(resource::embedded::catalogue_test_tree(), err));
};

TEST_F(RepositoryTest, IndexesProducts) {
  ASSERT_EQ(repo.Products.size(), 3u);
  EXPECT_EQ(repo.Products[0].Code, "widget");  // file order
  EXPECT_EQ(repo.Products[1].Code, "Gadget");
  EXPECT_EQ(repo.Products[2].Code, "alpha");
  EXPECT_EQ(repo.Names, (std::vector<std::string>{"Gadget", "alpha", "widget"}));
  EXPECT_EQ(repo.Products[0].ApiNames,
            (std::vector<std::string>{"BadRequired", "CreateWidget", "DeleteWidget",
                                      "DescribeWidgets", "DescribeWidgets"}));
  EXPECT_EQ(err.str(), "");
}

TEST_F(RepositoryTest, GetProductInAnyLetterCase) {
  struct Case { const char* code; const char* want; };  // want nullptr: not found
  const Case cases[] = {
      {"widget", "widget"}, {"WIDGET", "widget"}, {"wIdGeT", "widget"},
      {"gadget", "Gadget"}, {"GADGET", "Gadget"}, {"nope", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const Product* p = repo.GetProduct(c.code);
    if (c.want == nullptr) {
      EXPECT_EQ(p, nullptr);
    } else {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->Code, c.want);
      // The index shares the sorted list with Products.
      EXPECT_TRUE(std::is_sorted(p->ApiNames.begin(), p->ApiNames.end()));
    }
  }
}

TEST_F(RepositoryTest, GetApi) {
  struct Case {
    const char* code;
    const char* name;
    bool found;
    const char* log;  // the reader's line, without its time stamp
  };
  const Case cases[] = {
      {"WIDGET", "DescribeWidgets", true, ""},
      {"widget", "describewidgets", false,
       "Error reading file: open api-meta/widget/describewidgets.json: file does not exist\n"},
      // Listed in "apis", but the file's name differs in letter case.
      {"widget", "DeleteWidget", false,
       "Error reading file: open api-meta/widget/DeleteWidget.json: file does not exist\n"},
      {"widget", "Deletewidget", true, ""},
      {"widget", "UnlistedWidgetOp", true, ""},  // present but not listed
      {"Gadget", "ListGadgets", true, ""},       // the folder is the lower-cased code
      {"nope", "DescribeWidgets", false, ""},    // nothing read, nothing logged
      {"widget", "BadRequired", false, ""},      // present but undecodable: no line
      {"widget", "../products", false,
       "Error reading file: open api-meta/widget/../products.json: file does not exist\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.name);
    err.str("");
    auto [api, found] = repo.GetApi(c.code, c.name);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(err.str(), *c.log ? kStamp + std::string(c.log) : "");
    if (found) {
      ASSERT_NE(api.Product, nullptr);
      EXPECT_EQ(api.Product->GetLowerCode(), ToLower(c.code));
    } else {
      EXPECT_EQ(api.Product, nullptr);
    }
  }
}

TEST_F(RepositoryTest, UndecodableApiKeepsWhatCameBeforeTheFault) {
  auto [api, found] = repo.GetApi("widget", "BadRequired");
  EXPECT_FALSE(found);
  EXPECT_EQ(api.Method, "PUT");
  EXPECT_EQ(api.PathPattern, "/restful/path");
}

TEST_F(RepositoryTest, DecodesAnApiFileExactly) {
  auto [api, found] = repo.GetApi("widget", "DescribeWidgets");
  ASSERT_TRUE(found);
  EXPECT_EQ(api.Name, "DescribeWidgets");
  EXPECT_EQ(api.Description, "Lists widgets.\n<b>A & B</b>");
  EXPECT_EQ(api.Version, "2024-01-01");
  EXPECT_EQ(api.ContentType, "form/x-www-form-urlencode");
  EXPECT_EQ(api.Protocol, "HTTP|HTTPS");
  EXPECT_EQ(api.Method, "GET|POST");
  EXPECT_EQ(api.PathPattern, "/");
  EXPECT_EQ(api.Simple, "{\"WidgetId\":\"XXX\"}");
  ASSERT_EQ(api.Parameters.size(), 3u);
  const Parameter& filter = api.Parameters[1];
  EXPECT_EQ(filter.Name, "WidgetFilter");
  EXPECT_EQ(filter.Type, "Filter");
  EXPECT_EQ(filter.Position, "Query");
  EXPECT_EQ(filter.Description, "about WidgetFilter");
  EXPECT_EQ(filter.SubParameters.size(), 2u);
  EXPECT_EQ(api.Parameters[0].Required, 1);
  EXPECT_TRUE(api.Parameters[0].SubParameters.empty());  // "children": null
  EXPECT_TRUE(api.Parameters[2].Hidden);

  std::vector<std::string> flat;
  api.ForeachParameters([&](const std::string& n, const Parameter&) { flat.push_back(n); });
  EXPECT_EQ(flat, (std::vector<std::string>{"WidgetId", "WidgetFilter.1.Key",
                                            "WidgetFilter.1.Value", "Secret"}));

  auto [create, ok] = repo.GetApi("widget", "CreateWidget");
  ASSERT_TRUE(ok);
  EXPECT_TRUE(create.Parameters.empty());  // "parameters": null
  EXPECT_EQ(create.GetMethod(), "POST");
}

TEST_F(RepositoryTest, RepeatListParentAndRequiredTwo) {
  auto [api, found] = repo.GetApi("gadget", "ListGadgets");
  ASSERT_TRUE(found);
  std::vector<std::string> flat;
  api.ForeachParameters([&](const std::string& n, const Parameter&) { flat.push_back(n); });
  EXPECT_EQ(flat, (std::vector<std::string>{"Tag.1.Key", "Tag.1.Value"}));
  // The required RepeatList parent is never put to the checker.
  EXPECT_TRUE(api.CheckRequiredParameters([](const std::string&) { return false; }).ok());
}

// products.json is read straight from its text when it can be, and through
// the JSON parser otherwise (here: an escaped code); both give sorted lists.
TEST(LoadRepository, EscapedTextGivesTheSameRepository) {
  struct Case { const char* name; const char* json; };
  const Case cases[] = {
      {"plain", R"({"products":[{"code":"widget","apis":["b","a","b"]},{"code":"Gadget","apis":["z"]}]})"},
      {"escaped", R"({"products":[{"code":"w\u0069dget","apis":["b","a","b"]},{"code":"Gadget","apis":["\u007a"]}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repository repo = LoadRepository(NewMapReader({{"products.json", c.json}}));
    EXPECT_EQ(repo.Names, (std::vector<std::string>{"Gadget", "widget"}));
    const Product* widget = repo.GetProduct("WIDGET");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->ApiNames, (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(repo.Products.at(0).ApiNames, (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(repo.Products.at(1).ApiNames, (std::vector<std::string>{"z"}));
  }
}

TEST(LoadRepositoryDeathTest, StopsWithStatusTwo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LoadRepository(treeReader(resource::embedded::catalogue_dup_tree(), std::cerr)),
              ::testing::ExitedWithCode(2), ::testing::Eq("Duplicated Name:Widget\n"));
  EXPECT_EXIT(
      LoadRepository(treeReader(resource::embedded::catalogue_noproducts_tree(), std::cerr)),
      ::testing::ExitedWithCode(2),
      ::testing::Eq(std::string(kStamp) +
                    "Error reading file: open api-meta/products.json: file does not exist\n"
                    "read json from products.json failed open api-meta/products.json: file does "
                    "not exist\n"));
  EXPECT_EXIT(LoadRepository(NewMapReader({{"products.json", "{\"products\":{}}"}})),
              ::testing::ExitedWithCode(2),
              ::testing::Eq("unmarshal json products.json failed json: cannot unmarshal object "
                            "into field products of type array\n"));
  EXPECT_EXIT(LoadRepository(NewMapReader({{"products.json", "\xef\xbb\xbf{}"}})),
              ::testing::ExitedWithCode(2),
              ::testing::Eq("unmarshal json products.json failed invalid character 'ï' looking "
                            "for beginning of value\n"));
}

}  // namespace
}  // namespace tarvo::catalogue
