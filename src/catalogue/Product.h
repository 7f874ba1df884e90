#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::catalogue {

struct IndexText;

// A product's API names. The repository's lists stay in the catalogue's
// index until first read: a run reads the names of one product at most, and
// making every product's strings at each start would cost a completion more
// than the rest of its work.
class ApiNameList {
 public:
  using const_iterator = std::vector<std::string>::const_iterator;
  using iterator = const_iterator;
  using value_type = std::string;

  ApiNameList() = default;
  ApiNameList(std::vector<std::string> names) : names_(std::move(names)) {}
  ApiNameList(std::initializer_list<std::string> names) : names_(names) {}

  // The count names at spans of text, made into strings when first read.
  // owner keeps text and spans alive, or is null when they live as long as
  // the program.
  static ApiNameList FromIndex(const char* text, const IndexText* spans, std::size_t count,
                               std::shared_ptr<const void> owner);

  const std::vector<std::string>& Names() const {
    if (spans_ != nullptr) materialize();
    return names_;
  }
  const_iterator begin() const { return Names().begin(); }
  const_iterator end() const { return Names().end(); }
  std::size_t size() const { return Names().size(); }
  bool empty() const { return Names().empty(); }
  const std::string& operator[](std::size_t i) const { return Names()[i]; }

  friend bool operator==(const ApiNameList& a, const std::vector<std::string>& b) { return a.Names() == b; }

 private:
  void materialize() const;

  mutable std::vector<std::string> names_;
  // Until the names are made: where they are and what keeps them alive.
  const char* text_ = nullptr;
  mutable const IndexText* spans_ = nullptr;
  std::size_t count_ = 0;
  mutable std::shared_ptr<const void> owner_;
};

// One product of products.json. The maps are keyed by language ("en", "zh")
// or by region identifier.
struct Product {
  std::string Code;
  std::string Domain;
  std::map<std::string, std::string> Catalog1;  // decoded; nothing reads it yet
  std::map<std::string, std::string> Catalog2;  // decoded; nothing reads it yet
  std::map<std::string, std::string> Name;
  std::string LocationServiceCode;                       // decoded; nothing reads it yet
  std::map<std::string, std::string> RegionalEndpoints;  // decoded; nothing reads it yet
  std::string GlobalEndpoint;                            // decoded; nothing reads it yet
  std::string RegionalEndpointPattern;                   // decoded; nothing reads it yet
  std::string ApiStyle;
  ApiNameList ApiNames;

  // The code as it is shown and compared everywhere.
  std::string GetLowerCode() const;
};

// The root of products.json.
struct ProductSet {
  std::vector<Product> Products;
};

}  // namespace tarvo::catalogue
