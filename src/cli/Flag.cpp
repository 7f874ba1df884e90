/*
 * Holds the value rules of a single flag: whether it may or must take a value, how a repeated
 * appearance is treated according to its AssignedMode, and how a repeatable flag with Fields
 * spreads its values over them. setIsAssigned, needValue, assign and validate each answer one step
 * of reading a flag from the command line.
 */
#include "cli/Flag.h"

#include "base/Fatal.h"
#include "base/Strings.h"
#include "cli/Parser.h"

namespace tarvo::cli {

void Field::assign(const std::string& v) { value = v; }

std::pair<std::string, bool> Flag::GetValue() const {
  if (assigned_) return {value_, true};
  // An unassigned flag reports its default only when Required, otherwise an empty value; both
  // cases report false.
  if (Required) return {DefaultValue, false};
  return {"", false};
}

std::vector<std::string> Flag::GetFormations() const {
  std::vector<std::string> forms;
  if (!Name.empty()) forms.push_back("--" + Name);
  for (const auto& alias : Aliases) forms.push_back("--" + alias);
  if (Shorthand != 0) {
    std::string s = "-";
    AppendUtf8(s, Shorthand);
    forms.push_back(s);
  }
  return forms;
}

const Field* Flag::getField(const std::string& key) const {
  for (const auto& f : Fields) {
    if (f.Key == key) return &f;
  }
  return nullptr;
}

Status Flag::setIsAssigned() {
  if (!assigned_) {
    assigned_ = true;
    return Success();
  }
  // A second appearance is an error unless the flag is repeatable; the message uses the stored
  // form, such as "--region".
  if (AssignedMode == AssignedRepeatable) return Success();
  return Error::Plain(EchoText(formation_) + " duplicated");
}

bool Flag::needValue() const {
  switch (AssignedMode) {
    case AssignedNone:
      return false;
    case AssignedDefault:
    case AssignedOnce:
      // These modes need a value only until one is stored; a repeatable flag takes one at every
      // appearance.
      return value_.empty();
    case AssignedRepeatable:
      return true;
  }
  // Reached only for an AssignedMode outside the four listed.
  FatalStop("unexpected Flag.AssignedMode " + std::to_string(static_cast<int>(AssignedMode)));
}

Status Flag::validate() const {
  // A once-only flag that ended up with an empty value fails here.
  if (AssignedMode == AssignedOnce && value_.empty()) {
    return Error::Plain(EchoText(formation_) + " must be assigned with value");
  }
  return Success();
}

Status Flag::assign(const std::string& v) {
  if (AssignedMode == AssignedNone) return Error::Plain("flag --" + Name + " can't be assiged");
  // value_ always holds the latest value; a repeatable flag also keeps every one in values_ and,
  // with Fields, routes it to a field.
  assigned_ = true;
  value_ = v;
  if (AssignedMode == AssignedRepeatable) {
    values_.push_back(v);
    if (!Fields.empty()) return assignField(v);
  }
  return Success();
}

Status Flag::assignField(const std::string& s) {
  auto [key, v, ok] = SplitStringWithPrefix(s, "=");
  // When the text splits at '=', the part before must be some field's Key, so "mode=fast" sets the
  // field keyed "mode" to "fast".
  if (ok) {
    for (auto& f : Fields) {
      if (f.Key == key) {
        f.assign(v);
        return Success();
      }
    }
    return Error::Plain("--" + Name + " can't assign with " + key + "=");
  }
  // Text with no '=' goes to the field with an empty key, if there is one.
  for (auto& f : Fields) {
    if (f.Key.empty()) {
      f.assign(s);
      return Success();
    }
  }
  return Error::Plain("--" + Name + " can't assign with value");
}

void Flag::checkValid() const {
  // Fields are filled only by repeatable assignment, so a flag with fields in any other mode stops
  // the process.
  if (!Fields.empty() && AssignedMode != AssignedRepeatable) {
    FatalStop("flag " + Name + " with fields must use AssignedRepeatable");
  }
}

std::string GetStringOrDefault(const Flag* f, const std::string& def) {
  // A null or unassigned flag yields def.
  if (f != nullptr && f->IsAssigned()) return f->GetValue().first;
  return def;
}

FlagPtr NewHiddenFlag(std::string name, std::string category, cli::AssignedMode mode, i18n::TextPtr shortHelp) {
  auto f = std::make_shared<Flag>();
  f->Name = std::move(name);
  f->Category = std::move(category);
  f->AssignedMode = mode;
  f->Hidden = true;
  f->Short = std::move(shortHelp);
  return f;
}

}  // namespace tarvo::cli
