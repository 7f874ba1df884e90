#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "base/Result.h"
#include "catalogue/Repository.h"
#include "cli/ColumnWriter.h"

namespace tarvo::openapi {

// The catalogue as the dispatcher, help and completion see it.
class Library {
 public:
  Library(std::ostream& writer, std::string lang, catalogue::Repository repo)
      : lang_(std::move(lang)), builtinRepo_(std::move(repo)), writer_(&writer) {}

  // The product whose code equals code in any letter case, or null.
  const catalogue::Product* GetProduct(const std::string& code) const { return builtinRepo_.GetProduct(code); }
  catalogue::Repository& Repo() { return builtinRepo_; }
  const catalogue::Repository& Repo() const { return builtinRepo_; }

  // "Products:" and one row per product, sorted by code (the list stays sorted).
  void PrintProducts();
  // The product's usage, its name and every API with its description.
  Status PrintProductUsage(const std::string& productCode);
  // The API's product line and its parameter table (or its JSON body sample).
  Status PrintApiUsage(const std::string& productCode, const std::string& apiName);

 private:
  std::string lang_;
  catalogue::Repository builtinRepo_;
  std::ostream* writer_;
};

// Rows "  --<prefix><Name>\t<Type>\t<Required|Optional>\t<Description>" in
// listing order; Filter and Array parents show their children under ".n." and
// ".[n]." placeholders. Sorts each printed level in place.
void printParameters(cli::ColumnWriter& w, std::vector<catalogue::Parameter>& parameters, const std::string& prefix);

}  // namespace tarvo::openapi
