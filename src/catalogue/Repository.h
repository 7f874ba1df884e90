#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "catalogue/Api.h"
#include "catalogue/Product.h"
#include "catalogue/Reader.h"

namespace tarvo::catalogue {

// The catalogue as loaded at start-up: products indexed by lower-cased code,
// API descriptions read on demand through the reader.
class Repository {
 public:
  // In the order of products.json; each ApiNames sorted by bytes, duplicates kept.
  std::vector<Product> Products;
  // Every product code as spelled, sorted by bytes.
  std::vector<std::string> Names;

  // The product whose code equals code in any letter case, or nullptr.
  const Product* GetProduct(std::string_view code) const;

  // Reads api-meta/<lower-cased code>/<apiName>.json; apiName is not checked
  // against ApiNames. The flag is false when the product is unknown or the
  // file is missing (the reader logs that) or does not decode; the Api then
  // holds whatever was decoded.
  std::pair<Api, bool> GetApi(std::string_view productCode, std::string_view apiName) const;

 private:
  friend Repository LoadRepository(std::shared_ptr<const Reader> reader);

  std::unordered_map<std::string, std::shared_ptr<const Product>> index;
  std::shared_ptr<const Reader> reader;
};

// Decodes products.json through reader and indexes it. An unreadable or
// undecodable products.json, or two codes equal in any letter case, stop the
// process with status 2.
Repository LoadRepository(std::shared_ptr<const Reader> reader);

// Reads path through reader and decodes it into target. Errors:
// "read json from <path> failed <read error>" and
// "unmarshal json <path> failed <decoder error>".
Status ReadJsonFrom(const Reader& reader, std::string_view path, ProductSet& target);
Status ReadJsonFrom(const Reader& reader, std::string_view path, Api& target);

}  // namespace tarvo::catalogue
