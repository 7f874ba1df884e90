#include "catalogue/Repository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>

#include "base/Strings.h"
#include "catalogue_dup_tree.h"
#include "catalogue_dup_tree_index.h"
#include "catalogue_noproducts_tree.h"
#include "catalogue_noproducts_tree_index.h"
#include "catalogue_test_tree.h"
#include "catalogue_test_tree_index.h"
#include "catalogue_undecodable_tree.h"
#include "catalogue_undecodable_tree_index.h"
#include "resource/Reader.h"
#include "testing/MapReader.h"
#include "testing/World.h"

namespace tarvo::catalogue {
namespace {

constexpr const char* kStamp = "2024/03/05 07:08:09 ";

std::shared_ptr<const Reader> treeReader(const resource::Tree& tree, std::ostream& err) {
  testing::UseUtcAsLocalTime();
  return std::make_shared<resource::Reader>(tree, err, [] { return testing::Utc(2024, 3, 5, 7, 8, 9); });
}

// Every behaviour holds for both ways to load: decoding products.json through
// the reader, and the index the build made of the same tree.
enum class Load { kDecoded, kBuildIndex };

Repository load(Load how, std::shared_ptr<const Reader> reader) {
  return how == Load::kDecoded ? LoadRepository(std::move(reader))
                               : LoadRepository(fixtures::TreeIndex(), std::move(reader));
}

class RepositoryTest : public ::testing::TestWithParam<Load> {
 protected:
  std::ostringstream err;
  Repository repo = load(GetParam(), treeReader(resource::embedded::catalogue_test_tree(), err));
};

INSTANTIATE_TEST_SUITE_P(BothLoads, RepositoryTest, ::testing::Values(Load::kDecoded, Load::kBuildIndex),
                         [](const ::testing::TestParamInfo<Load>& p) {
                           return p.param == Load::kDecoded ? "Decoded" : "BuildIndex";
                         });

TEST_P(RepositoryTest, IndexesProducts) {
  ASSERT_EQ(repo.Products().size(), 3u);
  EXPECT_EQ(repo.Products()[0].Code, "widget");  // file order
  EXPECT_EQ(repo.Products()[1].Code, "Gadget");
  EXPECT_EQ(repo.Products()[2].Code, "alpha");
  EXPECT_EQ(repo.Names(), (std::vector<std::string>{"Gadget", "alpha", "widget"}));
  EXPECT_EQ(repo.Products()[0].ApiNames,
            (std::vector<std::string>{"BadRequired", "CreateWidget", "DeleteWidget",
                                      "DescribeWidgets", "DescribeWidgets"}));
  EXPECT_EQ(err.str(), "");
}

TEST_P(RepositoryTest, ProductRecordsKeepEveryField) {
  const Product* alpha = repo.GetProduct("alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->Code, "alpha");
  EXPECT_EQ(alpha->Domain, "alpha.api.example.test");
  EXPECT_EQ(alpha->Name, (std::map<std::string, std::string>{{"en", "alpha"}, {"zh", "alpha（中文）"}}));
  EXPECT_EQ(alpha->RegionalEndpoints,
            (std::map<std::string, std::string>{{"default_region", "alpha.api.example.test"},
                                                {"qb-east-1", "alpha.east.example.test"}}));
  EXPECT_EQ(alpha->GlobalEndpoint, "global.example.test");
  EXPECT_EQ(alpha->ApiStyle, "rpc");
  EXPECT_EQ(alpha->Catalog1,
            (std::map<std::string, std::string>{{"en", "Tools \"quoted\" ?\?= \\ \001\t012"}, {"zh", "工具"}}));
  EXPECT_EQ(alpha->Catalog2, (std::map<std::string, std::string>{{"en", "More"}}));
  EXPECT_EQ(alpha->LocationServiceCode, "alpha-location");
  EXPECT_EQ(alpha->RegionalEndpointPattern, "{region}.alpha.example.test");
  EXPECT_TRUE(alpha->ApiNames.empty());
  // The list of all products holds records equal to the looked-up ones.
  const Product& listed = repo.Products()[2];
  EXPECT_EQ(listed.Catalog1, alpha->Catalog1);
  EXPECT_EQ(listed.RegionalEndpoints, alpha->RegionalEndpoints);
  const Product* gadget = repo.GetProduct("GADGET");
  ASSERT_NE(gadget, nullptr);
  EXPECT_EQ(gadget->ApiNames, (std::vector<std::string>{"ListGadgets"}));
  EXPECT_TRUE(gadget->Catalog1.empty());
  EXPECT_EQ(gadget->LocationServiceCode, "");
}

TEST_P(RepositoryTest, GetProductInAnyLetterCase) {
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

TEST_P(RepositoryTest, GetApi) {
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

TEST_P(RepositoryTest, UndecodableApiKeepsWhatCameBeforeTheFault) {
  auto [api, found] = repo.GetApi("widget", "BadRequired");
  EXPECT_FALSE(found);
  EXPECT_EQ(api.Method, "PUT");
  EXPECT_EQ(api.PathPattern, "/restful/path");
}

TEST_P(RepositoryTest, DecodesAnApiFileExactly) {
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

TEST_P(RepositoryTest, RepeatListParentAndRequiredTwo) {
  auto [api, found] = repo.GetApi("gadget", "ListGadgets");
  ASSERT_TRUE(found);
  std::vector<std::string> flat;
  api.ForeachParameters([&](const std::string& n, const Parameter&) { flat.push_back(n); });
  EXPECT_EQ(flat, (std::vector<std::string>{"Tag.1.Key", "Tag.1.Value"}));
  // The required RepeatList parent is never put to the checker.
  EXPECT_TRUE(api.CheckRequiredParameters([](const std::string&) { return false; }).ok());
}

// Escapes decode before the index is made; lists come sorted with their
// duplicates.
TEST(LoadRepository, EscapedTextGivesTheSameRepository) {
  struct Case { const char* name; const char* json; };
  const Case cases[] = {
      {"plain", R"({"products":[{"code":"widget","apis":["b","a","b"]},{"code":"Gadget","apis":["z"]}]})"},
      {"escaped", R"({"products":[{"code":"w\u0069dget","apis":["b","a","b"]},{"code":"Gadget","apis":["\u007a"]}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repository repo = LoadRepository(testing::NewMapReader({{"products.json", c.json}}));
    EXPECT_EQ(repo.Names(), (std::vector<std::string>{"Gadget", "widget"}));
    const Product* widget = repo.GetProduct("WIDGET");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->ApiNames, (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(repo.Products().at(0).ApiNames, (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(repo.Products().at(1).ApiNames, (std::vector<std::string>{"z"}));
  }
}

// Counts reads of products.json; serves every other file from the tree.
class CountingReader : public Reader {
 public:
  explicit CountingReader(std::shared_ptr<const Reader> inner) : inner_(std::move(inner)) {}
  Result<std::string> ReadFrom(std::string_view path) const override {
    if (path == "products.json") ++productReads;
    return inner_->ReadFrom(path);
  }
  mutable int productReads = 0;

 private:
  std::shared_ptr<const Reader> inner_;
};

TEST(LoadRepository, FromTheBuildIndexReadsNoProductsFile) {
  std::ostringstream err;
  auto reader = std::make_shared<CountingReader>(treeReader(resource::embedded::catalogue_test_tree(), err));
  Repository repo = LoadRepository(fixtures::TreeIndex(), reader);
  ASSERT_NE(repo.GetProduct("Widget"), nullptr);
  EXPECT_EQ(repo.Products().size(), 3u);
  EXPECT_EQ(repo.Names().size(), 3u);
  EXPECT_TRUE(repo.GetApi("widget", "DescribeWidgets").second);
  EXPECT_EQ(reader->productReads, 0);
  EXPECT_EQ(err.str(), "");
}

// A tree that does not load stops the process with status 2 and the same
// message, whether it is decoded at start-up or was indexed at build time; an
// unreadable products.json is read (and logged) again by the run.
TEST(LoadRepositoryDeathTest, StopsWithStatusTwo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    const resource::Tree& tree;
    const Index& index;
    std::string message;
  };
  const Case cases[] = {
      {"duplicate code", resource::embedded::catalogue_dup_tree(), fixtures::DupIndex(),
       "Duplicated Name:Widget\n"},
      {"no products.json", resource::embedded::catalogue_noproducts_tree(), fixtures::NoProductsIndex(),
       std::string(kStamp) +
           "Error reading file: open api-meta/products.json: file does not exist\n"
           "read json from products.json failed open api-meta/products.json: file does not exist\n"},
      {"wrong kind", resource::embedded::catalogue_undecodable_tree(), fixtures::UndecodableIndex(),
       "unmarshal json products.json failed json: cannot unmarshal string into field products.apis of type "
       "array\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(LoadRepository(treeReader(c.tree, std::cerr)), ::testing::ExitedWithCode(2),
                ::testing::Eq(c.message));
    EXPECT_EXIT(LoadRepository(c.index, treeReader(c.tree, std::cerr)), ::testing::ExitedWithCode(2),
                ::testing::Eq(c.message));
  }
  EXPECT_EXIT(LoadRepository(testing::NewMapReader({{"products.json", "{\"products\":{}}"}})),
              ::testing::ExitedWithCode(2),
              ::testing::Eq("unmarshal json products.json failed json: cannot unmarshal object "
                            "into field products of type array\n"));
  EXPECT_EXIT(LoadRepository(testing::NewMapReader({{"products.json", "\xef\xbb\xbf{}"}})),
              ::testing::ExitedWithCode(2),
              ::testing::Eq("unmarshal json products.json failed invalid character 'ï' looking "
                            "for beginning of value\n"));
}

}  // namespace
}  // namespace tarvo::catalogue
