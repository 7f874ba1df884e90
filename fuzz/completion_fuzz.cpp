// Feeds the completion splitter a COMP_POINT text (the input's first line)
// and a COMP_LINE (the rest). A line that does not end in a blank and holds
// fewer than two words stops the process by design, so such inputs are
// split but not handed to ParseCompletion. The cursor rule is checked
// against a plain reading of "optional sign, digits, 64 bits".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Completion.h"

namespace {

std::optional<int64_t> referencePoint(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  unsigned __int128 v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > (static_cast<unsigned __int128>(1) << 63)) return std::nullopt;
  }
  if (!negative && v == (static_cast<unsigned __int128>(1) << 63)) return std::nullopt;
  return negative ? static_cast<int64_t>(-static_cast<__int128>(v)) : static_cast<int64_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nl = input.find('\n');
  const std::string point(input.substr(0, nl));
  const std::string line(nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1));

  const std::optional<int64_t> expected = referencePoint(point);
  const auto length = static_cast<int64_t>(line.size());
  if (line.empty() || !expected) {
    if (tarvo::cli::ParseCompletion(line, point) != nullptr) abort();
    return 0;
  }
  const int64_t p = *expected < 0 ? 0 : (*expected < length ? *expected : length);
  const std::vector<std::string> words = tarvo::cli::parseLineForCompletion(line, p);
  if (words.empty()) abort();
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i].empty()) abort();
  }
  const bool endsInBlank = line.back() == ' ';
  if (!endsInBlank && words.size() < 2) return 0;

  tarvo::cli::CompletionPtr c = tarvo::cli::ParseCompletion(line, point);
  if (c == nullptr || c->line != line || c->point != p) abort();
  std::vector<std::string> rebuilt = c->Args;
  if (!endsInBlank) rebuilt.push_back(c->Current);
  if (endsInBlank && !c->Current.empty()) abort();
  if (rebuilt != std::vector<std::string>(words.begin() + 1, words.end())) abort();
  return 0;
}
