#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarvo::catalogue {

// One product of products.json. The maps are keyed by language ("en", "zh")
// or by region identifier.
struct Product {
  std::string Code;
  std::string Domain;
  std::map<std::string, std::string> Catalog1;
  std::map<std::string, std::string> Catalog2;
  std::map<std::string, std::string> Name;
  std::string LocationServiceCode;
  std::map<std::string, std::string> RegionalEndpoints;
  std::string GlobalEndpoint;
  std::string RegionalEndpointPattern;
  std::string ApiStyle;
  std::vector<std::string> ApiNames;

  // The code as it is shown and compared everywhere.
  std::string GetLowerCode() const;
};

// The root of products.json.
struct ProductSet {
  std::vector<Product> Products;
};

}  // namespace tarvo::catalogue
