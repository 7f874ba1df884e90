/*
 * Tests the catalogue Repository against an embedded fixture tree, each case run twice through the
 * parameterised fixture: once decoding products.json through the reader, once from the index the
 * build made of the same tree. The fixture's reader logs into a string stream with a fixed clock,
 * so a test can compare the log byte for byte. The cases cover product order and the sorted names,
 * letter-case lookup, which API files are read and what is logged, exact decoding, and paging
 * summaries that agree with the full files. Non-parameterised tests cover escaped JSON, the index
 * path reading no products.json, and the status-2 exits.
 */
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
#include "catalogue_undecodable_tree.h"
#include "catalogue_undecodable_tree_index.h"
#include "resource/Reader.h"
#include "tarvo_fixture_catalogue.h"
#include "tarvo_fixture_catalogue_index.h"
#include "testing/MapReader.h"
#include "testing/World.h"

namespace tarvo::catalogue {
namespace {

// The reader's clock is fixed at the time given in treeReader, so every logged line starts with
// this exact prefix, and expected logs prepend it.
constexpr const char* kStamp = "2024/03/05 07:08:09 ";

// A reader over an embedded tree that writes its error lines to err. The fixed local time makes
// each line's time stamp predictable.
std::shared_ptr<const Reader> treeReader(const resource::Tree& tree, std::ostream& err) {
  return std::make_shared<resource::Reader>(tree, err, testing::FixedLocalTime(testing::Utc(2024, 3, 5, 7, 8, 9)));
}

// Every behaviour holds for both ways to load: decoding products.json through
// the reader, and the index the build made of the same tree.
enum class Load { kDecoded, kBuildIndex };

// Chooses between the two LoadRepository overloads. The index overload still takes the reader,
// because API files are read on demand in both cases.
Repository load(Load how, std::shared_ptr<const Reader> reader) {
  return how == Load::kDecoded ? LoadRepository(std::move(reader))
                               : LoadRepository(testing::FixtureCatalogueIndex(), std::move(reader));
}

class RepositoryTest : public ::testing::TestWithParam<Load> {
 protected:
  std::ostringstream err;
  // err is declared before repo, and members are built in declaration order, so the stream exists
  // before the reader that logs into it is made.
  Repository repo = load(GetParam(), treeReader(testing::FixtureCatalogue(), err));
};

// Names the two instances Decoded and BuildIndex in test output.
INSTANTIATE_TEST_SUITE_P(BothLoads, RepositoryTest, ::testing::Values(Load::kDecoded, Load::kBuildIndex),
                         [](const ::testing::TestParamInfo<Load>& p) {
                           return p.param == Load::kDecoded ? "Decoded" : "BuildIndex";
                         });

// Products keeps file order while Names sorts by bytes, so "Gadget" comes first: upper-case
// letters sort before lower-case ones. The duplicate StartWidget stays in the sorted ApiNames, and
// loading logs nothing.
TEST_P(RepositoryTest, IndexesProducts) {
  ASSERT_EQ(repo.Products().size(), 4u);
  EXPECT_EQ(repo.Products()[0].Code, "widget");  // file order
  EXPECT_EQ(repo.Products()[1].Code, "restbox");
  EXPECT_EQ(repo.Products()[2].Code, "Gadget");
  EXPECT_EQ(repo.Products()[3].Code, "nodomain");
  EXPECT_EQ(repo.Names(), (std::vector<std::string>{"Gadget", "nodomain", "restbox", "widget"}));
  EXPECT_EQ(repo.Products()[0].ApiNames,
            (std::vector<std::string>{"CreateWidget", "DescribeWidgets", "ModifyWidget", "RebootWidget",
                                      "ResizeWidget", "StartWidget", "StartWidget"}));
  EXPECT_EQ(err.str(), "");
}

// Every products.json field must survive both load paths, including escaped and control characters
// in Catalog1. The "?\?=" escape keeps the literal from forming a trigraph.
TEST_P(RepositoryTest, ProductRecordsKeepEveryField) {
  const Product* restbox = repo.GetProduct("restbox");
  ASSERT_NE(restbox, nullptr);
  EXPECT_EQ(restbox->Code, "restbox");
  EXPECT_EQ(restbox->Domain, "restbox.api.quenbry.example");
  EXPECT_EQ(restbox->Name, (std::map<std::string, std::string>{{"en", "restbox"}, {"zh", "盒子存储"}}));
  EXPECT_EQ(restbox->RegionalEndpoints,
            (std::map<std::string, std::string>{{"default_region", "restbox.api.quenbry.example"},
                                                {"qb-east-1", "restbox.qb-east-1.quenbry.example"}}));
  EXPECT_EQ(restbox->GlobalEndpoint, "restbox.global.quenbry.example");
  EXPECT_EQ(restbox->ApiStyle, "restful");
  EXPECT_EQ(restbox->Catalog1, (std::map<std::string, std::string>{
                                   {"en", "Storage \"quoted\" ?\?= \\ \001\t012"}, {"zh", "存储"}}));
  EXPECT_EQ(restbox->Catalog2, (std::map<std::string, std::string>{{"en", "Boxes"}}));
  EXPECT_EQ(restbox->LocationServiceCode, "restbox-location");
  EXPECT_EQ(restbox->RegionalEndpointPattern, "{region}.restbox.quenbry.example");
  // Sorted; GetBox is listed without a file.
  EXPECT_EQ(restbox->ApiNames, (std::vector<std::string>{"CreateBox", "GetBox", "ListBoxes"}));
  // The list of all products holds records equal to the looked-up ones.
  const Product& listed = repo.Products()[1];
  EXPECT_EQ(listed.Catalog1, restbox->Catalog1);
  EXPECT_EQ(listed.RegionalEndpoints, restbox->RegionalEndpoints);
  // An upper-cased query finds the product spelled "Gadget". Fields its entry lacks come back
  // empty rather than missing.
  const Product* gadget = repo.GetProduct("GADGET");
  ASSERT_NE(gadget, nullptr);
  EXPECT_EQ(gadget->ApiNames, (std::vector<std::string>{"ListGadgets"}));
  EXPECT_TRUE(gadget->Catalog1.empty());
  EXPECT_EQ(gadget->LocationServiceCode, "");
  EXPECT_EQ(gadget->GlobalEndpoint, "");
  const Product* nodomain = repo.GetProduct("nodomain");
  ASSERT_NE(nodomain, nullptr);
  EXPECT_EQ(nodomain->Domain, "");
}

// Only letter case is ignored in a lookup. An unknown code and the empty code both give nullptr.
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

// The folder is the lower-cased product code, but apiName goes into the path as given. So
// "describewidgets" misses the file, and "../products" shows up unchanged in the logged path. An
// unknown product reads nothing. A file that is present but does not decode gives false with no
// log line, because the reader logs only failed reads.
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
      // Listed in "apis", but there is no file.
      {"widget", "RebootWidget", false,
       "Error reading file: open api-meta/widget/RebootWidget.json: file does not exist\n"},
      {"restbox", "GetBox", false,
       "Error reading file: open api-meta/restbox/GetBox.json: file does not exist\n"},
      {"widget", "PurgeWidgets", true, ""},      // present but not listed
      {"widget", "StartWidget", true, ""},       // listed twice
      {"Gadget", "ListGadgets", true, ""},       // the folder is the lower-cased code
      {"nope", "DescribeWidgets", false, ""},    // nothing read, nothing logged
      {"widget", "BadRequired", false, ""},      // present (not listed) but undecodable: no line
      {"widget", "../products", false,
       "Error reading file: open api-meta/widget/../products.json: file does not exist\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.name);
    // Clears the log before each call so that each expected line covers only that call.
    err.str("");
    auto [api, found] = repo.GetApi(c.code, c.name);
    EXPECT_EQ(found, c.found);
    // An empty expected log means no output at all. Otherwise the expected text is the time stamp
    // followed by the reader's line.
    EXPECT_EQ(err.str(), *c.log ? kStamp + std::string(c.log) : "");
    if (found) {
      ASSERT_NE(api.Product, nullptr);
      // A found Api points back at its product record, matched here by lower-cased code.
      EXPECT_EQ(api.Product->GetLowerCode(), ToLower(c.code));
    } else {
      EXPECT_EQ(api.Product, nullptr);
    }
  }
}

// Decoding stops at the faulty field. Fields read before it, here the method and path, are kept
// even though the flag is false.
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
  EXPECT_EQ(api.Description, "查询小部件列表。");
  EXPECT_EQ(api.Version, "2024-06-01");
  EXPECT_EQ(api.ContentType, "form/x-www-form-urlencode");
  EXPECT_EQ(api.Protocol, "HTTP|HTTPS");
  EXPECT_EQ(api.Method, "GET|POST");
  EXPECT_EQ(api.PathPattern, "/");
  EXPECT_EQ(api.Simple, "{\"WidgetId\":\"XXX\",\"WidgetFilter\":{\"Key\":\"XXX\",\"Value\":\"XXX\"}}");
  ASSERT_EQ(api.Parameters.size(), 2u);
  const Parameter& filter = api.Parameters[1];
  EXPECT_EQ(filter.Name, "WidgetFilter");
  EXPECT_EQ(filter.Type, "Filter");
  EXPECT_EQ(filter.Position, "Query");
  EXPECT_EQ(filter.Description, "Filters the widgets.");
  EXPECT_EQ(filter.SubParameters.size(), 2u);
  EXPECT_EQ(api.Parameters[0].Required, 1);
  EXPECT_EQ(filter.Required, 0);
  EXPECT_TRUE(api.Parameters[0].SubParameters.empty());  // "children": null

  std::vector<std::string> flat;
  api.ForeachParameters([&](const std::string& n, const Parameter&) { flat.push_back(n); });
  // ForeachParameters names each child as parent name, ".1.", then child name. A parent that has
  // children is not listed on its own.
  EXPECT_EQ(flat, (std::vector<std::string>{"WidgetId", "WidgetFilter.1.Key", "WidgetFilter.1.Value"}));

  auto [create, ok] = repo.GetApi("widget", "CreateWidget");
  ASSERT_TRUE(ok);
  EXPECT_EQ(create.Description, "Creates a widget (size <= 64 & more).");  // "\u003c", "\u0026"

  auto [purge, purgeFound] = repo.GetApi("widget", "PurgeWidgets");
  ASSERT_TRUE(purgeFound);
  EXPECT_TRUE(purge.Parameters.empty());  // "parameters": null
  EXPECT_EQ(purge.GetMethod(), "POST");
}

// Flattening and the required check over a decoded file with every kind of
// parameter: parents with children, childless lists, hidden, required 2.
TEST_P(RepositoryTest, FlattensAndChecksADecodedFile) {
  // ModifyWidget holds every kind of parameter. The flattened order follows the file, and only
  // Secret is flagged hidden.
  auto [api, found] = repo.GetApi("widget", "ModifyWidget");
  ASSERT_TRUE(found);
  std::vector<std::string> flat;
  std::vector<std::string> hidden;
  api.ForeachParameters([&](const std::string& n, const Parameter& p) {
    flat.push_back(n);
    if (p.Hidden) hidden.push_back(n);
  });
  EXPECT_EQ(flat, (std::vector<std::string>{"Name", "WidgetId", "Secret", "Token", "Zone", "Tags.1",
                                            "Labels.1.Value", "Labels.1.Key", "Items", "Rules",
                                            "Shape.1.Cpu", "Shape.1.Memory", "Count", "Mode", "Force",
                                            "Match.1.Rule.1.Key", "acl"}));
  EXPECT_EQ(hidden, (std::vector<std::string>{"Secret"}));
  ASSERT_EQ(api.Parameters.size(), 15u);
  EXPECT_EQ(api.Parameters[5].Name, "Tags");
  EXPECT_EQ(api.Parameters[5].Required, 1);
  EXPECT_EQ(api.Parameters[10].Name, "Count");
  EXPECT_EQ(api.Parameters[10].Required, 2);
  // The required RepeatList Tags and the required-2 Count are never put to
  // the checker.
  Status st = api.CheckRequiredParameters([](const std::string&) { return false; });
  ASSERT_FALSE(st.ok());
  // Only WidgetId and Zone are reported, in their order in the file, each on its own indented line
  // after the heading.
  EXPECT_EQ(st.error().text, "required parameters not assigned: \n  --WidgetId\n  --Zone");
}

// The paging declaration reaches a run alike from the file and from the
// index; a file without one gives none.
TEST_P(RepositoryTest, CarriesThePagingDeclaration) {
  // The summary served from the index and the file decoded by GetApi must give the same paging
  // style and lists.
  for (const char* api : {"ListGadgets", "DescribeWidgets"}) {
    SCOPED_TRACE(api);
    // The lower-case "gadget" still finds the product spelled "Gadget", because product lookup
    // ignores case.
    const std::string product = std::string(api) == "ListGadgets" ? "gadget" : "widget";
    auto [summary, found] = repo.GetApiSummary(product, api);
    ASSERT_TRUE(found);
    auto [loaded, loadedFound] = repo.GetApi(product, api);
    ASSERT_TRUE(loadedFound);
    EXPECT_EQ(summary.Paging.Style, loaded.Paging.Style);
    EXPECT_EQ(summary.Paging.Lists, loaded.Paging.Lists);
  }
  auto [summary, found] = repo.GetApiSummary("gadget", "ListGadgets");
  EXPECT_EQ(summary.Paging.Style, "NextToken");
  EXPECT_EQ(summary.Paging.Lists, (std::vector<std::string>{"Gadgets.Gadget", "Extras"}));
  // DescribeWidgets declares no paging, so its style is empty.
  EXPECT_EQ(repo.GetApiSummary("widget", "DescribeWidgets").first.Paging.Style, "");
}

// Escapes decode before the index is made; lists come sorted with their
// duplicates.
TEST(LoadRepository, EscapedTextGivesTheSameRepository) {
  // Both JSON texts must give the same repository, because escapes are decoded before codes are
  // compared and sorted.
  struct Case { const char* name; const char* json; };
  const Case cases[] = {
      {"plain", R"({"products":[{"code":"widget","apis":["b","a","b"]},{"code":"Gadget","apis":["z"]}]})"},
      {"escaped", R"({"products":[{"code":"w\u0069dget","apis":["b","a","b"]},{"code":"Gadget","apis":["\u007a"]}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Serves products.json from memory, so no tree or index is involved.
    Repository repo = LoadRepository(testing::NewMapReader({{"products.json", c.json}}));
    EXPECT_EQ(repo.Names(), (std::vector<std::string>{"Gadget", "widget"}));
    const Product* widget = repo.GetProduct("WIDGET");
    ASSERT_NE(widget, nullptr);
    // The "apis" list ["b","a","b"] comes back as a, b, b: sorted, with the duplicate kept.
    EXPECT_EQ(widget->ApiNames, (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(repo.Products().at(0).ApiNames, (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(repo.Products().at(1).ApiNames, (std::vector<std::string>{"z"}));
  }
}

// Counts reads of products.json; serves every other file from the tree.
class CountingReader : public Reader {
 public:
  explicit CountingReader(std::shared_ptr<const Reader> inner) : inner_(std::move(inner)) {}
  // Only the exact path "products.json" is counted; every read, counted or not, goes on to the
  // wrapped reader.
  Result<std::string> ReadFrom(std::string_view path) const override {
    if (path == "products.json") ++productReads;
    return inner_->ReadFrom(path);
  }
  // Mutable because ReadFrom is const.
  mutable int productReads = 0;

 private:
  std::shared_ptr<const Reader> inner_;
};

// Loading from the build index must not read products.json. GetApi still reads API files through
// the same reader, and nothing is logged.
TEST(LoadRepository, FromTheBuildIndexReadsNoProductsFile) {
  std::ostringstream err;
  auto reader = std::make_shared<CountingReader>(treeReader(testing::FixtureCatalogue(), err));
  Repository repo = LoadRepository(testing::FixtureCatalogueIndex(), reader);
  ASSERT_NE(repo.GetProduct("Widget"), nullptr);
  EXPECT_EQ(repo.Products().size(), 4u);
  EXPECT_EQ(repo.Names().size(), 4u);
  EXPECT_TRUE(repo.GetApi("widget", "DescribeWidgets").second);
  EXPECT_EQ(reader->productReads, 0);
  EXPECT_EQ(err.str(), "");
}

// A tree that does not load stops the process with status 2 and the same
// message, whether it is decoded at start-up or was indexed at build time; an
// unreadable products.json is read (and logged) again by the run.
TEST(LoadRepositoryDeathTest, StopsWithStatusTwo) {
  // The threadsafe style re-runs the test binary for each death statement rather than forking the
  // current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    const resource::Tree& tree;
    const Index& index;
    std::string message;
  };
  // Each bad tree is loaded both ways, and both must exit with status 2 and the same stderr. When
  // products.json is missing, the reader's time-stamped line comes before the load error.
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
    // The reader writes to std::cerr, so its line is part of the stderr that the matcher compares.
    EXPECT_EXIT(LoadRepository(treeReader(c.tree, std::cerr)), ::testing::ExitedWithCode(2),
                ::testing::Eq(c.message));
    EXPECT_EXIT(LoadRepository(c.index, treeReader(c.tree, std::cerr)), ::testing::ExitedWithCode(2),
                ::testing::Eq(c.message));
  }
  // A products value that is an object instead of an array fails to decode.
  EXPECT_EXIT(LoadRepository(testing::NewMapReader({{"products.json", "{\"products\":{}}"}})),
              ::testing::ExitedWithCode(2),
              ::testing::Eq("unmarshal json products.json failed json: cannot unmarshal object "
                            "into field products of type array\n"));
  // Bytes before the opening brace make the decoder fail at the first character.
  EXPECT_EXIT(LoadRepository(testing::NewMapReader({{"products.json", "\xef\xbb\xbf{}"}})),
              ::testing::ExitedWithCode(2),
              ::testing::Eq("unmarshal json products.json failed invalid character 'ï' looking "
                            "for beginning of value\n"));
}

}  // namespace
}  // namespace tarvo::catalogue
