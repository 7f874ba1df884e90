/*
 * Prints the catalogue's help to the library's writer: the product list, one product's usage with
 * its API list, and one API's parameter table. Each printer reads products and API records from
 * the repository the library holds. A failed product or API lookup returns an error before
 * anything is written. PrintProducts sorts the repository's own product list, so later listings
 * see it sorted. printParameters recurses into Filter and Array children and lengthens the flag
 * prefix at each level.
 */
#include "openapi/Library.h"

#include <algorithm>

#include "base/Strings.h"
#include "cli/Output.h"
#include "i18n/Text.h"
#include "openapi/Errors.h"

namespace tarvo::openapi {
namespace {

constexpr std::string_view kResetColor = "\033[0m";
constexpr std::string_view kProductColor = "\033[0;36m";
constexpr std::string_view kApiColor = "\033[0;32m";

// Looks the name up under the process-wide language from i18n::GetLanguage, not the library's
// lang_; a product with no name in that language shows an empty name.
std::string displayName(const catalogue::Product& p) {
  auto it = p.Name.find(i18n::GetLanguage());
  return it == p.Name.end() ? std::string() : it->second;
}

// Only exactly 1 counts as required; 0 or any other value prints Optional.
const char* required(int64_t n) { return n == 1 ? "Required" : "Optional"; }

}  // namespace

void Library::PrintProducts() {
  cli::ColumnWriter w(*writer_);
  w.Write(cli::colorized(kResetColor, "\nProducts:\n"));
  auto& products = builtinRepo_.Products();
  // Sorts the list returned by Products() in place, keyed on the lower-case code, so "Shop" and
  // "till" order as "shop" before "till" whatever their case.
  std::sort(products.begin(), products.end(),
            [](const catalogue::Product& a, const catalogue::Product& b) { return a.GetLowerCode() < b.GetLowerCode(); });
  for (const auto& p : products) {
    w.Write(cli::colorized(kProductColor, "  " + p.GetLowerCode() + "\t" + displayName(p) + "\n"));
  }
  w.Flush();
}

Status Library::PrintProductUsage(const std::string& productCode) {
  const catalogue::Product* product = GetProduct(productCode);
  if (product == nullptr) return NewInvalidProductError(productCode, builtinRepo_);
  std::ostream& w = *writer_;
  const bool restful = product->ApiStyle == "restful";
  // Any style other than "rpc", restful or not, gets the two path-pattern usage forms.
  if (product->ApiStyle == "rpc") {
    cli::Print(w, "\nUsage:\n  tarvo " + product->Code + " <ApiName> --parameter1 value1 --parameter2 value2 ...\n");
  } else {
    cli::Print(w, "\nUsage 1:\n  tarvo " + product->Code + " [GET|PUT|POST|DELETE] <PathPattern> --body \"...\" \n");
    cli::Print(w, "\nUsage 2 (For API with NO PARAMS in PathPattern only.):\n  tarvo " + product->Code +
                      " <ApiName> --parameter1 value1 --parameter2 value2 ... --body \"...\"\n");
  }
  cli::Print(w, "\nProduct: " + product->Code + " (" + displayName(*product) + ")\n");
  cli::PrintWithColor(w, kResetColor, "\nAvailable Api List: \n");
  size_t width = 0;
  // The padding below puts every colon one column past the longest name. For example, with width
  // 8, "GetItem" (7 code points) gets 2 spaces and "ListItem" gets 1.
  for (const auto& name : product->ApiNames) width = std::max(width, name.size());
  for (const auto& name : product->ApiNames) {
    auto [api, found] = builtinRepo_.GetApiSummary(productCode, name);
    if (restful) {
      std::string padded = name;
      const size_t count = CodePointCount(name);
      if (count < width + 1) padded.append(width + 1 - count, ' ');
      cli::PrintWithColor(w, kApiColor, "  " + padded + " : " + api.Method + " " + api.PathPattern + "\n");
    } else {
      // A listed name whose summary was not found prints empty parentheses, as in "  RebootWidget
      // ()".
      cli::PrintWithColor(w, kApiColor, "  " + name + " (" + (found ? api.Description : std::string()) + ")\n");
    }
  }
  cli::Print(w, "\nRun `tarvo " + product->GetLowerCode() + " <ApiName> --help` to get more information about this API\n");
  return Success();
}

Status Library::PrintApiUsage(const std::string& productCode, const std::string& apiName) {
  const catalogue::Product* product = GetProduct(productCode);
  if (product == nullptr) return NewInvalidProductError(productCode, builtinRepo_);
  auto [api, found] = builtinRepo_.GetApi(productCode, apiName);
  if (!found) return NewInvalidApiError(apiName, *product);
  std::ostream& w = *writer_;
  if (product->ApiStyle == "restful") {
    cli::Print(w, "\nProduct:     " + product->Code + " (" + displayName(*product) + ")\n");
    cli::Print(w, "Method:      " + api.Method + "\n");
    cli::Print(w, "PathPattern: " + api.PathPattern + "\n");
  } else {
    cli::Print(w, "\nProduct: " + product->Code + " (" + displayName(*product) + ")\n");
  }
  cli::Print(w, "\nParameters:\n");
  // JSON-body APIs print only the body sample and return before any parameter table is built.
  if (api.ContentType == "application/json") {
    cli::Print(w, "--body " + api.Simple);
    return Success();
  }
  cli::ColumnWriter cw(w);
  printParameters(cw, api.Parameters, "");
  cw.Flush();
  return Success();
}

void printParameters(cli::ColumnWriter& w, std::vector<catalogue::Parameter>& parameters, const std::string& prefix) {
  catalogue::SortParameters(parameters);
  for (auto& p : parameters) {
    // Hidden, Domain and Header parameters are skipped along with any children they have, since
    // recursion happens only below this check.
    if (p.Hidden || p.Position == "Domain" || p.Position == "Header") continue;
    const std::string tail =
        std::string("\t") + p.Type + "\t" + required(p.Required) + "\t" + p.Description + "\n";
    if (p.Type == "Filter") {
      // A parent with children prints no row of its own. For example, a Filter "Tag" with child
      // "Key" prints "--Tag.n.Key", and an Array "Item" with child "Id" prints "--Item.[n].Id".
      if (!p.SubParameters.empty()) {
        printParameters(w, p.SubParameters, prefix + p.Name + ".n.");
      } else {
        w.Write("  --" + prefix + p.Name + ".n" + tail);
      }
    } else if (p.Type == "Array") {
      if (!p.SubParameters.empty()) {
        printParameters(w, p.SubParameters, prefix + p.Name + ".[n].");
      } else {
        w.Write("  --" + prefix + p.Name + ".[n]" + tail);
      }
    } else {
      w.Write("  --" + prefix + p.Name + tail);
    }
  }
}

}  // namespace tarvo::openapi
