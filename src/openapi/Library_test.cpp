// The product help from the build's index must print what loading every API
// file prints, byte for byte, on both streams, while reading only the files
// that did not load at build time (so that their failure is logged as the
// run meets it).

#include "openapi/Library.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/Index.h"
#include "resource/Reader.h"
#include "tarvo_fixture_catalogue.h"
#include "tarvo_fixture_catalogue_index.h"
#include "testing/MapReader.h"
#include "testing/World.h"

namespace tarvo::openapi {
namespace {

// Passes reads on and keeps the paths asked for.
class CountingReader : public catalogue::Reader {
 public:
  explicit CountingReader(std::shared_ptr<const catalogue::Reader> to) : to_(std::move(to)) {}
  Result<std::string> ReadFrom(std::string_view path) const override {
    read.emplace_back(path);
    return to_->ReadFrom(path);
  }
  mutable std::vector<std::string> read;

 private:
  std::shared_ptr<const catalogue::Reader> to_;
};

struct Screen {
  std::string out;
  std::string err;
  std::vector<std::string> read;
};

using ReaderMaker = std::function<std::shared_ptr<const catalogue::Reader>(std::ostream& err)>;

// The product's help, with the catalogue either decoded at start-up or taken
// from index.
Screen productHelp(const ReaderMaker& makeReader, const catalogue::Index* index, const std::string& code) {
  Screen screen;
  std::ostringstream out, err;
  auto counting = std::make_shared<CountingReader>(makeReader(err));
  {
    catalogue::Repository repo =
        index != nullptr ? catalogue::LoadRepository(*index, counting) : catalogue::LoadRepository(counting);
    counting->read.clear();  // products.json, when decoded
    Library library(out, "en", std::move(repo));
    EXPECT_TRUE(library.PrintProductUsage(code).ok());
  }
  screen.out = out.str();
  screen.err = err.str();
  screen.read = counting->read;
  return screen;
}

ReaderMaker embeddedTree() {
  return [](std::ostream& err) -> std::shared_ptr<const catalogue::Reader> {
    return std::make_shared<resource::Reader>(testing::FixtureCatalogue(), err,
                                              testing::FixedLocalTime(testing::Utc(2024, 3, 5, 7, 8, 9)));
  };
}

// A restful product beside an rpc one, each with a listed name that has no
// file, and a description over several lines.
const std::map<std::string, std::string> kShopFiles = {
    {"products.json", R"({"products": [
  {"code": "Shop", "name": {"en": "Shop"}, "api_style": "restful", "apis": ["ListItems", "GetItem", "Gone"]},
  {"code": "till", "name": {"en": "Till"}, "api_style": "rpc", "apis": ["Open", "Gone", "Close", "Broken"]}
]})"},
    {"shop/ListItems.json", R"({"method": "GET", "pathPattern": "/items", "description": "all"})"},
    {"shop/GetItem.json", R"({"method": "GET|POST", "pathPattern": "/items/[ItemId]"})"},
    {"till/Open.json", R"({"description": "Opens\nthe till", "method": "POST"})"},
    {"till/Close.json", R"({"description": "Closes \"it\"", "parameters": null})"},
    {"till/Broken.json", R"({"description": 7})"},
};

ReaderMaker shopFiles() {
  return [](std::ostream&) { return testing::NewMapReader(kShopFiles); };
}

TEST(ProductHelpTest, IndexReadsOnlyTheFilesThatDidNotLoad) {
  // Built as the build does, from the same files the run reads.
  const catalogue::IndexData shop =
      catalogue::BuildIndex(*testing::NewMapReader(kShopFiles), catalogue::ApiFiles::kRead);
  const catalogue::Index shopIndex = shop.View();
  struct Case {
    const char* name;
    ReaderMaker reader;
    const catalogue::Index* index;
    std::string code;
    std::vector<std::string> read;  // from the index
    bool logs;
  };
  const Case cases[] = {
      {"a listed name without a file", embeddedTree(), &testing::FixtureCatalogueIndex(), "widget",
       {"widget/RebootWidget.json"}, true},
      {"every file loads", embeddedTree(), &testing::FixtureCatalogueIndex(), "GADGET", {}, false},
      {"restful, from the embedded tree", embeddedTree(), &testing::FixtureCatalogueIndex(), "restbox",
       {"restbox/GetBox.json"}, true},
      {"restful", shopFiles(), &shopIndex, "shop", {"shop/Gone.json"}, false},
      {"rpc, a file that does not decode", shopFiles(), &shopIndex, "Till", {"till/Broken.json", "till/Gone.json"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Screen decoded = productHelp(c.reader, nullptr, c.code);
    const Screen indexed = productHelp(c.reader, c.index, c.code);
    EXPECT_EQ(indexed.out, decoded.out);
    EXPECT_EQ(indexed.err, decoded.err);
    EXPECT_EQ(indexed.read, c.read);
    EXPECT_EQ(decoded.err.empty(), !c.logs);
    EXPECT_NE(indexed.out.find("Available Api List"), std::string::npos);
  }
}

TEST(ProductHelpTest, MissingApiFileLogsWithTheRunsTime) {
  const Screen indexed = productHelp(embeddedTree(), &testing::FixtureCatalogueIndex(), "widget");
  EXPECT_EQ(indexed.err,
            "2024/03/05 07:08:09 Error reading file: open api-meta/widget/RebootWidget.json: file does not exist\n");
  EXPECT_NE(indexed.out.find("  RebootWidget ()\n"), std::string::npos) << indexed.out;
}

}  // namespace
}  // namespace tarvo::openapi
