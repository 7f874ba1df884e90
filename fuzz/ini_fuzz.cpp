// Feeds the legacy INI reader arbitrary text and expands every key it can
// name: the section list must begin with DEFAULT and hold no name twice, and
// no expansion may grow a value past the reader's limit (a key that refers
// to itself, or references that double, must not fill the memory).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/Ini.h"

namespace {

// Candidate key names: the text before "=" or ":" on each line, with ASCII
// blanks cut; the reader may trim more, so a miss is no fault.
std::set<std::string> candidateKeys(std::string_view text) {
  std::set<std::string> keys;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    const size_t delim = line.find_first_of("=:");
    if (delim == std::string_view::npos) continue;
    std::string_view key = line.substr(0, delim);
    while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t' || key.back() == '\r')) key.remove_suffix(1);
    keys.emplace(key);
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto ini = tarvo::config::IniFile::Parse(text);
  if (!ini.ok()) {
    if (ini.error().text.empty()) abort();
    return 0;
  }
  const std::vector<std::string> sections = ini->SectionStrings();
  if (sections.empty() || sections[0] != "DEFAULT") abort();
  if (std::set<std::string>(sections.begin(), sections.end()).size() != sections.size()) abort();

  const std::set<std::string> keys = candidateKeys(text);
  for (const std::string& section : sections) {
    for (const std::string& key : keys) {
      auto value = ini->Value(section, key);
      if (value.has_value() != ini->HasKey(section, key)) abort();
      if (value && value->size() > tarvo::config::kMaxExpandedValue + size) abort();
    }
  }
  return 0;
}
