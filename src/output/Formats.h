#pragma once

// The forms in which a reply (or what a query picked out of it) is printed.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "json/Document.h"
#include "json/Json.h"

namespace tarvo::output {

enum class Format { kJson, kText, kJsonl, kTable };

// How the items of --all-pages reach a format as pages arrive.
enum class PageItems {
  kIndented,  // streamed as re-indented JSON text where they stand in the reply
  kCompact,   // streamed as compact JSON text where they stand in the reply
  kWhole,     // gathered into the merged reply, which is printed whole
};

// One row per --output format: the name the flag takes, how pages reach it,
// and how a value is written:
// - json: the value re-indented with tabs and sorted keys, then a line break
//   (what a call without --output prints);
// - text: for shell scripts. A string raw, a number or boolean as its JSON
//   text, null as an empty field; an array one line per element; an object,
//   or an element that is an array or object, one line of tab-separated
//   fields (object values in key order; the objects of an array over the
//   sorted union of their keys, an empty field where one lacks a key),
//   nested containers as compact JSON;
// - jsonl: one compact JSON line per element of an array, else one line;
// - table: an array of objects as aligned columns under a header of the keys
//   (the union over all rows, sorted); one object as key/value rows; an empty
//   array, or objects without keys, as nothing; anything else as text. Cells
//   show control characters as visible pictures.
// In the JSON forms (json, jsonl and the compact JSON fields of text) the
// value hole.at is written by hole.fill; table output is built whole and
// takes no hole.
struct FormatRow {
  std::string_view name;
  Format format;
  PageItems pages;
  void (*write)(std::ostream& out, const json::Value& v, const json::Hole& hole);
  // The same for a whole document, read in its text.
  void (*writeDocument)(std::ostream& out, const json::Document& d);
};

// Every format, in the order the flag's messages name them.
const std::vector<FormatRow>& Formats();
const FormatRow& RowOf(Format format);

// The format named by an --output value, exactly; nothing for any other text.
std::optional<Format> ParseFormat(std::string_view name);
// The names for a message: "json, text, jsonl or table".
std::string FormatNames();

// v in the format, written to out in pieces, so that a large value is never
// held as text in full (but for table).
void Write(std::ostream& out, const json::Value& v, Format format, const json::Hole& hole = {});
// The same bytes for the value of a document, without making it a tree.
void Write(std::ostream& out, const json::Document& d, Format format);

}  // namespace tarvo::output
