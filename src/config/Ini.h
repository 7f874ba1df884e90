#pragma once

// A reader for the INI files older tools left behind: sections in brackets,
// "key = value" or "key: value" lines, "#" and ";" comments, quoted and
// continued values, and %(name)s references between keys.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace tarvo::config {

class IniFile {
 public:
  // Errors name the line by number only: a line may hold a secret.
  static Result<IniFile> Load(const std::string& path);
  static Result<IniFile> Parse(std::string_view text);

  // Section names in file order, beginning with the implicit "DEFAULT" that
  // holds the keys written before the first header.
  std::vector<std::string> SectionStrings() const;
  bool HasKey(const std::string& section, const std::string& key) const;
  // The key's value with %(name)s references expanded, or none if the key
  // (or the section) is absent.
  std::optional<std::string> Value(const std::string& section, const std::string& key) const;

 private:
  struct Section {
    std::string name;
    std::map<std::string, std::string> keys;
  };
  const Section* find(const std::string& name) const;
  Section& section(const std::string& name);
  std::string expand(const Section& section, const std::string& key, std::string value) const;

  std::vector<Section> sections_;
};

// Expansion stops before a value would grow past this many bytes, so a key
// that refers to itself cannot fill the memory.
inline constexpr size_t kMaxExpandedValue = 64 * 1024;

}  // namespace tarvo::config
