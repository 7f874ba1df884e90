/*
 * Builds the errors for an unknown product code or API name, each carrying the nearby candidates
 * that a cli::Suggester finds among the repository's product codes or the product's API names.
 */
#include "openapi/Errors.h"

#include "base/Strings.h"
#include "cli/Suggestion.h"

namespace tarvo::openapi {

namespace {
constexpr int kSuggestDistance = 2;
}

Error NewInvalidProductError(const std::string& code, const catalogue::Repository& repo) {
  // The code is lowered before matching, to compare with GetLowerCode, and is echoed lowered; API
  // names below are matched as given.
  const std::string lower = ToLower(code);
  cli::Suggester sr(lower, kSuggestDistance);
  for (const auto& p : repo.Products()) sr.Apply(p.GetLowerCode());
  return Error::Suggestible("'" + EchoText(lower) + "' is not a valid command or product. See `tarvo --help`.",
                            sr.GetResults());
}

Error NewInvalidApiError(const std::string& name, const catalogue::Product& product) {
  cli::Suggester sr(name, kSuggestDistance);
  for (const auto& api : product.ApiNames) sr.Apply(api);
  return Error::Suggestible(
      "'" + EchoText(name) + "' is not a valid api. See `tarvo --help " + product.GetLowerCode() + "`.",
      sr.GetResults());
}

}  // namespace tarvo::openapi
