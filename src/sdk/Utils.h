#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tarvo::sdk {

// Escapes a query component for an HTML form: letters, digits and - _ . ~
// kept, space as "+", every other byte as upper-case %XX.
std::string QueryEscape(std::string_view s);

// The HTML form encoding of a map: names in byte order, "name=value" with
// both escaped by QueryEscape, joined by "&". An empty map gives "". This is
// also the body of a form POST.
std::string GetUrlFormedMap(const std::map<std::string, std::string>& source);

}  // namespace tarvo::sdk
