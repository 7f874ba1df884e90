#pragma once

// The forms in which a reply (or what a query picked out of it) is printed.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "json/Json.h"

namespace tarvo::output {

enum class Format { kJson, kText, kJsonl, kTable };

// The format named by an --output value ("json", "text", "jsonl", "table",
// exactly); nothing for any other text.
std::optional<Format> ParseFormat(std::string_view name);

// The text printed for v, line breaks included:
// - json: the value re-indented with tabs and sorted keys, then a line break;
// - text: for shell scripts. A string raw, a number or boolean as its JSON
//   text, null as an empty field; an array one line per element; an object,
//   or an element that is an array or object, one line of tab-separated
//   fields (object values in key order), nested containers as compact JSON;
// - jsonl: one compact JSON line per element of an array, else one line;
// - table: an array of objects as aligned columns under a header of the keys
//   (the union over all rows, sorted); one object as key/value rows; an empty
//   array as nothing; anything else as text.
std::string Render(const json::Value& v, Format format);

// Render's text written to out in pieces, so that a large value is never
// held as text in full. In the JSON forms (json, jsonl and the compact JSON
// fields of text) the value hole.at is written by hole.fill; table output
// is built whole and takes no hole.
void Write(std::ostream& out, const json::Value& v, Format format, const json::Hole& hole = {});

}  // namespace tarvo::output
