#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "catalogue/Product.h"

namespace tarvo::catalogue {

// One parameter of an API; a parameter with SubParameters is a parent whose
// leaves the user gives as "Parent.1.Child".
struct Parameter {
  std::string Name;
  std::string Position;
  std::string Type;
  std::string Description;
  std::int64_t Required = 0;  // only 1 means required
  bool Hidden = false;
  std::string Example;  // decoded; nothing reads it yet
  std::vector<Parameter> SubParameters;
};

// Receives a flattened parameter name and the leaf it names.
using ParameterVisitor = std::function<void(const std::string& name, const Parameter& param)>;
// Answers whether the parameter of that name was supplied.
using RequiredChecker = std::function<bool(const std::string& name)>;

// How a list API pages, as its catalogue file declares it: the style's name
// and the member paths of the lists that page together ("Buckets.Bucket").
// An empty Style: not declared.
struct PagingDeclaration {
  std::string Style;
  std::vector<std::string> Lists;
};

// One API operation, decoded from api-meta/<code>/<ApiName>.json.
struct Api {
  std::string Name;
  std::string Version;
  std::string Protocol;
  std::string Method;
  std::string PathPattern;
  std::string ContentType;
  std::string Description;
  std::string Simple;
  std::vector<Parameter> Parameters;
  // Declared ("readOnly": true) for an API that changes nothing, so a call
  // of it may be repeated after a transient server error.
  bool ReadOnly = false;
  PagingDeclaration Paging;
  // The product the API was loaded for; empty until then. Shared and
  // read-only, so that loading every API of a product copies nothing.
  std::shared_ptr<const ::tarvo::catalogue::Product> Product;

  // "POST" when the methods offered include POST in any letter case, else "GET".
  std::string GetMethod() const;
  // "https" when the protocols begin with HTTPS in any letter case, else "http".
  std::string GetProtocol() const;

  // Visits every leaf in catalogue order, depth first: a parent is replaced
  // by its children under "<Name>.1.", a childless "RepeatList" is visited
  // as "<Name>.1", anything else under its name.
  void ForeachParameters(const ParameterVisitor& visitor) const;

  // Asks checker about every top-level parameter with Required == 1 that is
  // not a "RepeatList"; fails with "required parameters not assigned: "
  // followed by "\n  --<Name>" for each one it denies, in catalogue order.
  Status CheckRequiredParameters(const RequiredChecker& checker) const;
};

// The listing order of parameters: required ones first, then by the bytes of
// Name. Offered as the three operations of an in-place sort.
class ParameterSlice {
 public:
  explicit ParameterSlice(std::vector<Parameter>& params) : params_(&params) {}
  std::size_t Len() const { return params_->size(); }
  bool Less(std::size_t i, std::size_t j) const;
  void Swap(std::size_t i, std::size_t j);

 private:
  std::vector<Parameter>* params_;
};

bool ParameterLess(const Parameter& a, const Parameter& b);

// Sorts one level of a parameter tree into the listing order (not stable).
void SortParameters(std::vector<Parameter>& params);

}  // namespace tarvo::catalogue
