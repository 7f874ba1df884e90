#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "catalogue/Api.h"
#include "catalogue/Index.h"
#include "catalogue/Product.h"
#include "catalogue/Reader.h"

namespace tarvo::catalogue {

// The fields of an API the product help lists.
struct ApiSummary {
  std::string Method;
  std::string PathPattern;
  std::string Description;
  bool ReadOnly = false;
  PagingDeclaration Paging;
};

// The catalogue as loaded at start-up: its products, from the index the
// build made or from products.json, and API descriptions read on demand
// through the reader. Product records are made when first asked for.
class Repository {
 public:
  // In the order of products.json; each ApiNames sorted by bytes, duplicates
  // kept. Callers may reorder it; lookups do not use it.
  std::vector<Product>& Products();
  const std::vector<Product>& Products() const;
  // Every product code as spelled, sorted by bytes.
  const std::vector<std::string>& Names() const;

  // The product whose code equals code in any letter case, or nullptr.
  const Product* GetProduct(std::string_view code) const;

  // Reads api-meta/<lower-cased code>/<apiName>.json; apiName is not checked
  // against ApiNames. The flag is false when the product is unknown or the
  // file is missing (the reader logs that) or does not decode; the Api then
  // holds whatever was decoded.
  std::pair<Api, bool> GetApi(std::string_view productCode, std::string_view apiName) const;

  // What GetApi would give of those fields, without reading the file when
  // the build's index holds that listed name's loaded file. A name the index
  // does not hold, or whose file did not load at build time, goes to GetApi,
  // so that a failure is logged as this run meets it.
  std::pair<ApiSummary, bool> GetApiSummary(std::string_view productCode, std::string_view apiName) const;

 private:
  friend Repository LoadRepository(std::shared_ptr<const Reader> reader);
  friend Repository LoadRepository(const Index& index, std::shared_ptr<const Reader> reader);

  Repository(const Index& index, std::shared_ptr<const void> owner, std::shared_ptr<const Reader> reader);
  Product makeProduct(std::uint32_t number) const;
  const std::uint32_t* findNumber(std::string_view code) const;  // into index_.byLowerCode
  const std::shared_ptr<const Product>* find(std::string_view code) const;

  Index index_;
  std::shared_ptr<const void> owner_;  // keeps index_'s tables alive, unless static
  std::shared_ptr<const Reader> reader_;
  mutable std::vector<std::shared_ptr<const Product>> records_;  // by product number
  mutable std::optional<std::vector<Product>> products_;
  mutable std::optional<std::vector<std::string>> names_;
};

// Decodes products.json through reader and indexes it. An unreadable or
// undecodable products.json, or two codes equal in any letter case, stop the
// process with status 2.
Repository LoadRepository(std::shared_ptr<const Reader> reader);

// The repository over an index the build made of the same tree that reader
// reads; decodes nothing. Stops the process with status 2 as loading that
// tree through the reader would: with the message of a failed load, or, when
// products.json was unreadable, after reading it again through reader (which
// logs the failure).
Repository LoadRepository(const Index& index, std::shared_ptr<const Reader> reader);

// Reads path through reader and decodes it into target. Errors:
// "read json from <path> failed <read error>" and
// "unmarshal json <path> failed <decoder error>".
Status ReadJsonFrom(const Reader& reader, std::string_view path, ProductSet& target);
Status ReadJsonFrom(const Reader& reader, std::string_view path, Api& target);

}  // namespace tarvo::catalogue
