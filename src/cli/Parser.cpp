#include "cli/Parser.h"

#include "base/Strings.h"

namespace tarvo::cli {

std::tuple<std::string, std::string, bool> SplitStringWithPrefix(std::string_view s, std::string_view splitters) {
  const size_t i = s.find_first_of(splitters);
  if (i == std::string_view::npos) return {std::string(s), "", false};
  return {std::string(s.substr(0, i)), std::string(s.substr(i + 1)), true};
}

Parser::Parser(std::span<const std::string> args, flagDetector* detector) : args_(args), detector_(detector) {}

namespace {

// "--Name" of the flag a value is for, as written; a placeholder when no
// flag waits for one.
std::string pendingForm(const Flag* pending) { return pending != nullptr ? pending->GetFormation() : "--Name"; }

}  // namespace

Result<std::pair<Flag*, std::string>> Parser::parseCommandArg(const std::string& s) {
  auto [prefix, value, ok] = SplitStringWithPrefix(s, "=:");
  (void)ok;
  // No flag name starts with a dash: such a word is a value given apart from
  // its flag, a PEM block most often, which would otherwise become the name
  // of a parameter and be sent. It is not shown: it may be a key.
  if (prefix.starts_with("---")) {
    const std::string form = pendingForm(currentFlag_);
    return Error::Plain("a word starting with \"---\" is not a flag; join such a value to its flag with \"=\", as in " +
                        form + "=\"$(cat key.pem)\"");
  }
  if (prefix.size() >= 2 && prefix[0] == '-' && prefix[1] == '-') {
    if (prefix.size() == 2) return Error::Plain("not support '--' in command line");
    auto flag = detector_->detectFlag(prefix.substr(2));
    if (!flag.ok()) return flag.error();
    return std::pair<Flag*, std::string>{flag.value(), value};
  }
  if (!prefix.empty() && prefix[0] == '-') {
    if (prefix.size() != 2) return Error::Plain("not support flag form " + EchoText(prefix));
    auto flag = detector_->detectFlagByShorthand(static_cast<unsigned char>(prefix[1]));
    if (!flag.ok()) return flag.error();
    return std::pair<Flag*, std::string>{flag.value(), value};
  }
  return std::pair<Flag*, std::string>{nullptr, s};
}

Result<Parser::Step> Parser::readNext() {
  if (current_ >= args_.size()) return Step{};
  const std::string& s = args_[current_++];
  auto classified = parseCommandArg(s);
  if (!classified.ok()) {
    // The word was meant as the value of a secret: the message names the
    // flag, never the word.
    if (currentFlag_ != nullptr && IsSecretName(currentFlag_->Name) && !s.starts_with("---")) {
      const std::string& form = currentFlag_->GetFormation();
      return Error::Plain("the value of " + form + " starts with \"-\": join it to the flag with \"=\", as in " + form +
                          "=<value>");
    }
    return classified.error();
  }
  auto [flag, value] = classified.value();
  if (flag != nullptr) {
    if (auto st = flag->setIsAssigned(); !st.ok()) return st.error();
    if (currentFlag_ != nullptr) {
      if (auto st = currentFlag_->validate(); !st.ok()) return st.error();
      currentFlag_ = nullptr;
    }
    if (!value.empty()) {
      if (auto st = flag->assign(value); !st.ok()) return st.error();
    } else if (flag->needValue()) {
      currentFlag_ = flag;
    }
    return Step{"", flag, true};
  }
  if (currentFlag_ != nullptr) {
    if (auto st = currentFlag_->assign(value); !st.ok()) return st.error();
    if (!currentFlag_->needValue()) currentFlag_ = nullptr;
    return Step{"", nullptr, true};
  }
  return Step{value, nullptr, true};
}

Result<Parser::Arg> Parser::ReadNextArg() {
  for (;;) {
    auto step = readNext();
    if (!step.ok()) return step.error();
    if (!step->more) return Arg{"", false};
    if (!step->arg.empty()) return Arg{step->arg, true};
  }
}

Result<std::vector<std::string>> Parser::ReadAll() {
  std::vector<std::string> out;
  for (;;) {
    auto step = readNext();
    if (!step.ok()) return step.error();
    if (!step->more) return out;
    if (!step->arg.empty()) out.push_back(step->arg);
  }
}

std::span<const std::string> Parser::GetRemains() const { return args_.subspan(current_); }

}  // namespace tarvo::cli
