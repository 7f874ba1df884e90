#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "i18n/Text.h"

namespace tarvo::cli {

// How a flag takes values.
enum AssignedMode : int {
  AssignedNone = -1,       // no value: a value given to it is an error
  AssignedDefault = 0,     // at most one value, which may be left out
  AssignedOnce = 1,        // one value, which must not be left out before another flag
  AssignedRepeatable = 9,  // any number of values, also from following plain arguments
};

// A key=value sub-value of a repeatable flag.
struct Field {
  std::string Key;
  std::string value;

  void assign(const std::string& v);
};

class Flag;
using FlagPtr = std::shared_ptr<Flag>;

class Flag {
 public:
  std::string Name;
  char32_t Shorthand = 0;
  i18n::TextPtr Short;
  i18n::TextPtr Long;
  std::string DefaultValue;
  bool Required = false;
  std::vector<std::string> Aliases;
  cli::AssignedMode AssignedMode = AssignedDefault;
  bool Persistent = false;
  bool Hidden = false;
  std::string Category;
  std::function<Status(const Flag&)> Validate;
  std::vector<Field> Fields;

  bool IsAssigned() const { return assigned_; }
  // (value, true) when assigned; (DefaultValue, false) when Required; else ("", false).
  std::pair<std::string, bool> GetValue() const;
  const std::vector<std::string>& GetValues() const { return values_; }
  const std::string& GetFormation() const { return formation_; }
  // "--Name", "--alias"..., "-c".
  std::vector<std::string> GetFormations() const;
  const Field* getField(const std::string& key) const;

  // Parser side.
  Status setIsAssigned();
  bool needValue() const;
  Status validate() const;
  Status assign(const std::string& v);
  Status assignField(const std::string& s);
  void checkValid() const;
  void setFormation(std::string f) { formation_ = std::move(f); }

 private:
  bool assigned_ = false;
  std::string value_;
  std::vector<std::string> values_;
  std::string formation_;
};

// A flag that works like any other but shows in no help screen and no
// completion answer, so that adding one leaves those byte for byte.
FlagPtr NewHiddenFlag(std::string name, std::string category, cli::AssignedMode mode, i18n::TextPtr shortHelp);

// The value of an assigned flag, or def when the flag is absent or unassigned.
std::string GetStringOrDefault(const Flag* f, const std::string& def);

}  // namespace tarvo::cli
