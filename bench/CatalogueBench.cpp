// Start-up and lookup costs of the catalogue over a full-scale tree: every run
// of the program (every TAB press) loads the repository, and the product help
// screen reads every API file of a product.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "bench_full_catalogue.h"
#include "bench_full_catalogue_index.h"
#include "catalogue/Repository.h"
#include "json/Json.h"
#include "resource/Reader.h"

namespace {

using tarvo::catalogue::Repository;
using tarvo::resource::Tree;

const Tree& fullTree() { return tarvo::resource::embedded::bench_full_catalogue(); }

std::shared_ptr<const tarvo::catalogue::Reader> newReader() {
  static std::ostringstream sink;
  return std::make_shared<tarvo::resource::Reader>(fullTree(), sink,
                                                   [] { return tarvo::ToLocalTime(std::chrono::system_clock::now()); });
}

// The largest API file of the tree, as (code, ApiName).
std::pair<std::string, std::string> largestApi() {
  const Tree& tree = fullTree();
  std::string_view best;
  std::size_t bestSize = 0;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    std::string_view path = tree.PathAt(i);
    if (path == "api-meta/products.json") continue;
    std::size_t size = tree.Find(path)->size();
    if (size > bestSize) {
      bestSize = size;
      best = path;
    }
  }
  std::string_view rel = best.substr(std::string_view("api-meta/").size());
  std::size_t slash = rel.find('/');
  std::string name(rel.substr(slash + 1));
  name.resize(name.size() - std::string_view(".json").size());
  return {std::string(rel.substr(0, slash)), name};
}

void BM_ReadProductsJson(benchmark::State& state) {
  auto reader = newReader();
  for (auto _ : state) benchmark::DoNotOptimize(reader->ReadFrom("products.json"));
}
BENCHMARK(BM_ReadProductsJson)->Unit(benchmark::kMicrosecond);

void BM_ParseProductsJson(benchmark::State& state) {
  std::string text = newReader()->ReadFrom("products.json").value();
  for (auto _ : state) benchmark::DoNotOptimize(tarvo::json::Parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseProductsJson)->Unit(benchmark::kMicrosecond);

void BM_LoadRepository(benchmark::State& state) {
  auto reader = newReader();
  for (auto _ : state) benchmark::DoNotOptimize(tarvo::catalogue::LoadRepository(reader));
}
BENCHMARK(BM_LoadRepository)->Unit(benchmark::kMicrosecond);

// What start-up does: the repository over the index made at build time, and
// the one product a completion or a call looks up.
void BM_LoadRepositoryFromIndex(benchmark::State& state) {
  auto reader = newReader();
  for (auto _ : state) {
    Repository repo = tarvo::catalogue::LoadRepository(tarvo::bench::FullCatalogueIndex(), reader);
    benchmark::DoNotOptimize(repo.GetProduct("gux"));
  }
}
BENCHMARK(BM_LoadRepositoryFromIndex)->Unit(benchmark::kMicrosecond);

void BM_GetApiLargestFile(benchmark::State& state) {
  Repository repo = tarvo::catalogue::LoadRepository(newReader());
  auto [code, name] = largestApi();
  state.SetLabel(code + "/" + name);
  if (!repo.GetApi(code, name).second) {
    state.SkipWithError("largest API not found");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(repo.GetApi(code, name));
}
BENCHMARK(BM_GetApiLargestFile)->Unit(benchmark::kMicrosecond);

// What the product help screen does: every listed API of the largest product.
void BM_GetApiWholeLargestProduct(benchmark::State& state) {
  Repository repo = tarvo::catalogue::LoadRepository(newReader());
  const tarvo::catalogue::Product* largest = nullptr;
  for (const auto& p : repo.Products()) {
    if (largest == nullptr || p.ApiNames.size() > largest->ApiNames.size()) largest = &p;
  }
  state.SetLabel(largest->Code + ", " + std::to_string(largest->ApiNames.size()) + " names");
  for (auto _ : state) {
    for (const std::string& name : largest->ApiNames) {
      benchmark::DoNotOptimize(repo.GetApi(largest->Code, name));
    }
  }
}
BENCHMARK(BM_GetApiWholeLargestProduct)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
