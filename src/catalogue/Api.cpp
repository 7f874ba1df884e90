/*
 * Flattens an API's parameter tree into the names a user types and reduces its method and protocol
 * strings to one value each. It reports every unsupplied required parameter in one error and
 * orders parameters for listing. ParameterLess is the one comparison behind both SortParameters
 * and ParameterSlice, so either sort gives the same order.
 */
#include "catalogue/Api.h"

#include <algorithm>
#include <utility>

#include "base/Strings.h"

namespace tarvo::catalogue {
namespace {

// Recurses with the prefix growing by "<Name>.1." per level: Key under Rule under WidgetFilter
// becomes WidgetFilter.1.Rule.1.Key. Children are tested before the RepeatList type, so a
// RepeatList with children is expanded like any parent.
void foreachParameters(const std::vector<Parameter>& params, const std::string& prefix,
                       const ParameterVisitor& visitor) {
  for (const Parameter& p : params) {
    if (!p.SubParameters.empty()) {
      foreachParameters(p.SubParameters, prefix + p.Name + ".1.", visitor);
    } else if (p.Type == "RepeatList") {
      visitor(prefix + p.Name + ".1", p);
    } else {
      visitor(prefix + p.Name, p);
    }
  }
}

}  // namespace

std::string Api::GetMethod() const {
  // This is a substring search, so "GET|POST" and "post" both give POST.
  return ToUpper(Method).find("POST") != std::string::npos ? "POST" : "GET";
}

std::string Api::GetProtocol() const {
  return StartsWith(ToLower(Protocol), "https") ? "https" : "http";
}

void Api::ForeachParameters(const ParameterVisitor& visitor) const {
  foreachParameters(Parameters, "", visitor);
}

Status Api::CheckRequiredParameters(const RequiredChecker& checker) const {
  std::string missing;
  for (const Parameter& p : Parameters) {
    // Only the top level is scanned, so a required child of a parent is never passed to checker.
    if (p.Required != 1 || p.Type == "RepeatList") continue;
    if (!checker(p.Name)) {
      missing += "\n  --";
      missing += p.Name;
    }
  }
  if (missing.empty()) return Success();
  return Error::Plain("required parameters not assigned: " + missing);
}

bool ParameterLess(const Parameter& a, const Parameter& b) {
  bool ra = a.Required == 1;
  bool rb = b.Required == 1;
  // When exactly one of the two is required, that one sorts first; Required values other than 1
  // count as optional.
  if (ra != rb) return ra;
  return a.Name < b.Name;
}

bool ParameterSlice::Less(std::size_t i, std::size_t j) const {
  return ParameterLess((*params_)[i], (*params_)[j]);
}

void ParameterSlice::Swap(std::size_t i, std::size_t j) { std::swap((*params_)[i], (*params_)[j]); }

void SortParameters(std::vector<Parameter>& params) {
  std::sort(params.begin(), params.end(), ParameterLess);
}

}  // namespace tarvo::catalogue
