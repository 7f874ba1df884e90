#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/Flag.h"

namespace tarvo::cli {

class FlagSet;
using FlagSetPtr = std::shared_ptr<FlagSet>;

// Flags in order of addition, indexed by every form they answer to.
class FlagSet {
 public:
  static FlagSetPtr NewFlagSet() { return std::make_shared<FlagSet>(); }

  const std::vector<FlagPtr>& Flags() const { return flags_; }
  // Adds a built-in flag; a clash is a programming error that stops the process.
  void Add(FlagPtr flag);
  // Makes a free-form flag named name ("X-FILE" also answers to "X").
  Result<FlagPtr> AddByName(const std::string& name);
  // Looks up "--name"; records that form on the flag found.
  Flag* Get(const std::string& name);
  Flag* GetByShorthand(char32_t ch);
  bool Assigned(const std::string& name);

  void put(const FlagPtr& flag);
  // A set with own's flags, then from's flags for which selector holds. own may be null.
  static FlagSetPtr mergeWith(const FlagSetPtr& own, const FlagSetPtr& from, bool (*selector)(const Flag&));

 private:
  std::vector<FlagPtr> flags_;
  std::unordered_map<std::string, Flag*> index_;
};

}  // namespace tarvo::cli
