#include "i18n/Text.h"

namespace tarvo::i18n {
namespace {
std::string& language() {
  static std::string lang = "en";
  return lang;
}
}  // namespace

Text::Text(std::string en, std::string zh) {
  dic_.emplace("en", std::move(en));
  if (!zh.empty()) dic_.emplace("zh", std::move(zh));
}

std::string Text::Get(std::string_view lang) const {
  auto it = dic_.find(lang);
  return it == dic_.end() ? std::string() : it->second;
}

std::string Text::Str() const { return Get(language()); }

TextPtr T(std::string en, std::string zh) { return std::make_shared<const Text>(std::move(en), std::move(zh)); }

void SetLanguage(std::string lang) { language() = std::move(lang); }

const std::string& GetLanguage() { return language(); }

}  // namespace tarvo::i18n
