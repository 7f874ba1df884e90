#include "cli/FlagSet.h"

#include <algorithm>

#include "base/Fatal.h"
#include "base/Strings.h"

namespace tarvo::cli {

void FlagSet::Add(FlagPtr flag) {
  flag->checkValid();
  for (const auto& form : flag->GetFormations()) {
    if (index_.count(form) != 0) FatalStop("flag duplicated " + form);
    index_[form] = flag.get();
  }
  flags_.push_back(std::move(flag));
}

Result<FlagPtr> FlagSet::AddByName(const std::string& name) {
  if (index_.count("--" + name) != 0) return Error::Plain("flag duplicated --" + EchoText(name));
  auto flag = std::make_shared<Flag>();
  flag->Name = name;
  static constexpr std::string_view kFileSuffix = "-FILE";
  if (EndsWith(name, kFileSuffix)) flag->Aliases.push_back(name.substr(0, name.size() - kFileSuffix.size()));
  const auto forms = flag->GetFormations();
  for (const auto& form : forms) {
    if (index_.count(form) != 0) return Error::Plain("flag duplicated " + EchoText(form));
  }
  for (const auto& form : forms) index_[form] = flag.get();
  flags_.push_back(flag);
  return flag;
}

Flag* FlagSet::Get(const std::string& name) {
  std::string form = "--" + name;
  auto it = index_.find(form);
  if (it == index_.end()) return nullptr;
  it->second->setFormation(std::move(form));
  return it->second;
}

Flag* FlagSet::GetByShorthand(char32_t ch) {
  std::string form = "-";
  AppendUtf8(form, ch);
  auto it = index_.find(form);
  if (it == index_.end()) return nullptr;
  it->second->setFormation(std::move(form));
  return it->second;
}

bool FlagSet::Assigned(const std::string& name) {
  Flag* f = Get(name);
  return f != nullptr && f->IsAssigned();
}

void FlagSet::put(const FlagPtr& flag) {
  if (std::find(flags_.begin(), flags_.end(), flag) != flags_.end()) return;
  flags_.push_back(flag);
  for (const auto& form : flag->GetFormations()) index_[form] = flag.get();
}

FlagSetPtr FlagSet::mergeWith(const FlagSetPtr& own, const FlagSetPtr& from, bool (*selector)(const Flag&)) {
  if (!from) return own;
  auto merged = NewFlagSet();
  if (own) {
    for (const auto& f : own->flags_) merged->Add(f);
  }
  for (const auto& f : from->flags_) {
    if (selector(*f)) merged->put(f);
  }
  return merged;
}

}  // namespace tarvo::cli
