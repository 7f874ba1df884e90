#include "cli/Output.h"

#include <ostream>

namespace tarvo::cli {
namespace {
bool& withColor() {
  static bool on = true;
  return on;
}
}  // namespace

void Print(std::ostream& w, std::string_view text) { w.write(text.data(), static_cast<std::streamsize>(text.size())); }

void Println(std::ostream& w, std::string_view text) {
  Print(w, text);
  w.put('\n');
}

std::string colorized(std::string_view color, std::string_view text) {
  if (!withColor() || color.empty()) return std::string(text);
  std::string out(color);
  out += text;
  out += "\033[0m";
  return out;
}

void PrintWithColor(std::ostream& w, std::string_view color, std::string_view text) { Print(w, colorized(color, text)); }
void Notice(std::ostream& w, std::string_view text) { PrintWithColor(w, kNoticeColor, text); }
void Error(std::ostream& w, std::string_view text) { PrintWithColor(w, kErrorColor, text); }

void DisableColor() { withColor() = false; }
bool WithColor() { return withColor(); }

}  // namespace tarvo::cli
