// The root command's own flags, hidden ones included, against every parameter
// name of the shipped catalogue: a parameter whose name a root flag takes
// could never be sent.

#include <gtest/gtest.h>

#include <set>

#include "app/RootCommand.h"
#include "resource/Metadatas.h"
#include "resource/Reader.h"
#include "testing/World.h"

namespace tarvo::app {
namespace {

TEST(RootFlags, NoCatalogueParameterSharesAName) {
  testing::FakeWorld fake;
  World& world = fake.world();
  auto reader = std::make_shared<resource::Reader>(resource::Metadatas(), fake.err,
                                                   [&world] { return world.localTime(world.now()); });
  auto root = NewRootCommand(world, Catalogue{reader, &resource::MetadatasIndex()});
  ASSERT_TRUE(root.ok()) << root.error().text;

  std::set<std::string> flagNames;
  for (const auto& f : root->command->Flags().Flags()) {
    flagNames.insert(f->Name);
    for (const std::string& alias : f->Aliases) flagNames.insert(alias);
  }
  for (const char* hidden :
       {"query", "output", "all-pages", "wait-until", "wait-interval", "wait-timeout", "max-attempts"}) {
    EXPECT_TRUE(flagNames.count(hidden)) << hidden;
  }

  const catalogue::Repository& repo = root->commando->library().Repo();
  size_t parameters = 0;
  for (const auto& product : repo.Products()) {
    for (const std::string& apiName : product.ApiNames) {
      auto [api, found] = repo.GetApi(product.Code, apiName);
      ASSERT_TRUE(found) << product.Code << " " << apiName;
      api.ForeachParameters([&](const std::string& name, const catalogue::Parameter&) {
        ++parameters;
        EXPECT_FALSE(flagNames.count(name)) << product.Code << " " << apiName << " --" << name;
      });
    }
  }
  EXPECT_GT(parameters, 1000u);  // the whole catalogue was walked
}

}  // namespace
}  // namespace tarvo::app
