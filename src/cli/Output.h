#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace tarvo::cli {

inline constexpr std::string_view kNoticeColor = "\033[1;33m";
inline constexpr std::string_view kErrorColor = "\033[1;31m";

// Plain writes; every subsystem prints through these.
void Print(std::ostream& w, std::string_view text);
void Println(std::ostream& w, std::string_view text);

// text wrapped in color + text + reset when colour is on and color is not empty.
std::string colorized(std::string_view color, std::string_view text);
void PrintWithColor(std::ostream& w, std::string_view color, std::string_view text);
void Notice(std::ostream& w, std::string_view text);
void Error(std::ostream& w, std::string_view text);

void DisableColor();
bool WithColor();

// Colour sequences of product and API candidates in completion; empty here.
inline constexpr std::string_view productListColor;
inline constexpr std::string_view apiListColor;

}  // namespace tarvo::cli
