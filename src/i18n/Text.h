#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tarvo::i18n {

// A message with one string per display language ("en", "zh"). There is no
// fallback between languages: a missing one reads as the empty string.
class Text {
 public:
  Text() = default;
  Text(std::string en, std::string zh);

  std::string Get(std::string_view lang) const;
  // The entry for the current display language.
  std::string Str() const;

 private:
  std::map<std::string, std::string, std::less<>> dic_;
};

using TextPtr = std::shared_ptr<const Text>;

// T("en", "zh"): a new text; the "zh" entry is set only when zh is not empty.
TextPtr T(std::string en, std::string zh);

void SetLanguage(std::string lang);
const std::string& GetLanguage();

}  // namespace tarvo::i18n
