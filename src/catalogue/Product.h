#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::catalogue {

// A product's API names. The repository's lists are cut out of the text of
// products.json only when first read, and sorted then: a run reads the names
// of one product at most, while making every product's strings at each start
// cost a completion several times its other work.
class ApiNameList {
 public:
  using const_iterator = std::vector<std::string>::const_iterator;
  using iterator = const_iterator;
  using value_type = std::string;

  ApiNameList() = default;
  ApiNameList(std::vector<std::string> names) : names_(std::move(names)) {}
  ApiNameList(std::initializer_list<std::string> names) : names_(names) {}

  // The strings of the JSON array text, which must hold only strings
  // without escapes, in valid UTF-8; sorted by bytes when first read. owner
  // keeps text alive, or is null when text lives as long as the program.
  static ApiNameList FromJsonArray(std::shared_ptr<const std::string> owner, std::string_view text);

  const std::vector<std::string>& Names() const {
    if (pending_) materialize();
    return names_;
  }
  const_iterator begin() const { return Names().begin(); }
  const_iterator end() const { return Names().end(); }
  std::size_t size() const { return Names().size(); }
  bool empty() const { return Names().empty(); }
  const std::string& operator[](std::size_t i) const { return Names()[i]; }
  // Sorts by bytes, keeping duplicates (a list still in text is sorted when
  // first read).
  void Sort();

  friend bool operator==(const ApiNameList& a, const std::vector<std::string>& b) { return a.Names() == b; }

 private:
  void materialize() const;

  mutable std::vector<std::string> names_;
  // Until the names are cut out: the array's text and what keeps it alive.
  mutable bool pending_ = false;
  mutable std::shared_ptr<const std::string> owner_;
  std::string_view text_;
};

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
  ApiNameList ApiNames;

  // The code as it is shown and compared everywhere.
  std::string GetLowerCode() const;
};

// The root of products.json.
struct ProductSet {
  std::vector<Product> Products;
};

}  // namespace tarvo::catalogue
