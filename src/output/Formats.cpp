#include "output/Formats.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "base/Fatal.h"
#include "base/Utf8.h"
#include "output/DisplayWidth.h"

namespace tarvo::output {
namespace {

using json::Value;

// Text with every control character made visible, one column each: C0
// controls and DEL as their Control Pictures (a line feed as U+240A), C1
// controls as U+FFFD, so that a cell can neither move the cursor nor send
// the terminal a command.
std::string pictured(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const size_t n = DecodeUtf8At(text, i, cp);
    if (n == 1 && (cp < 0x20 || cp == 0x7F)) {
      const char32_t picture = cp == 0x7F ? 0x2421 : 0x2400 + cp;
      out += static_cast<char>(0xE0 | (picture >> 12));
      out += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (picture & 0x3F));
    } else if (n == 2 && cp >= 0x80 && cp <= 0x9F) {
      out += kReplacementChar;
    } else {
      out.append(text.substr(i, n == 0 ? 1 : n));
    }
    i += n == 0 ? 1 : n;
  }
  return out;
}

// A scalar as a text field; containers as compact JSON. pictures: with
// control characters made visible, as a table shows them.
void appendField(std::string& out, const Value& v, bool pictures = false) {
  switch (v.kind()) {
    case Value::Kind::kNull: break;
    case Value::Kind::kString: out += pictures ? pictured(v.AsString()) : v.AsString(); break;
    default: out += pictures ? pictured(json::WriteCompactReply(v)) : json::WriteCompactReply(v);
  }
}

// Members by key bytes, a repeated key once with its last value, as the
// JSON forms show them.
std::vector<const Value::Member*> sortedMembers(const Value& object) {
  std::map<std::string_view, const Value::Member*> byKey;
  for (const Value::Member& m : object.Members()) byKey[m.first] = &m;
  std::vector<const Value::Member*> out;
  out.reserve(byKey.size());
  for (const auto& [key, member] : byKey) out.push_back(member);
  return out;
}

// The keys of the objects among an array's elements, sorted: the columns
// every object of the array is printed over.
std::vector<std::string_view> keyUnion(const Value& array) {
  std::map<std::string_view, bool> keys;
  for (const Value& item : array.Items()) {
    if (item.kind() != Value::Kind::kObject) continue;
    for (const Value::Member& m : item.Members()) keys.emplace(m.first, true);
  }
  std::vector<std::string_view> out;
  out.reserve(keys.size());
  for (const auto& [key, unused] : keys) out.push_back(key);
  return out;
}

// An object's fields over columns: its member of each key (the last one of
// that name), or nothing where it lacks one.
std::vector<const Value*> fieldsOver(const Value& object, const std::vector<std::string_view>& columns) {
  std::map<std::string_view, const Value*> byKey;
  for (const Value::Member& m : object.Members()) byKey[m.first] = &m.second;
  std::vector<const Value*> out;
  out.reserve(columns.size());
  for (std::string_view key : columns) {
    auto it = byKey.find(key);
    out.push_back(it == byKey.end() ? nullptr : it->second);
  }
  return out;
}

// Rows of cells aligned by display width, two blanks between columns, the
// last column unpadded so that no line ends in blanks.
std::string alignRows(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], DisplayWidth(row[i]));
  }
  std::string out;
  for (const auto& row : rows) {
    size_t last = row.size();
    while (last > 0 && row[last - 1].empty()) --last;
    for (size_t i = 0; i < last; ++i) {
      out += row[i];
      if (i + 1 < last) out.append(widths[i] - DisplayWidth(row[i]) + 2, ' ');
    }
    out += '\n';
  }
  return out;
}

// A scalar as a text field; containers as compact JSON. pictures: with
// control characters made visible, as a table shows them.
void writeField(std::ostream& out, const Value& v, const json::Hole& hole, bool pictures) {
  if (pictures) {
    std::string field;
    appendField(field, v, true);
    out << field;
    return;
  }
  switch (v.kind()) {
    case Value::Kind::kNull: break;
    case Value::Kind::kString: out.write(v.AsString().data(), static_cast<std::streamsize>(v.AsString().size())); break;
    default: json::WriteCompactReply(out, v, hole);
  }
}

// One line of tab-separated fields for a container, one field for a scalar;
// an object over columns when given, else over its own keys.
void writeLine(std::ostream& out, const Value& v, const json::Hole& hole, const std::vector<std::string_view>* columns,
               bool pictures) {
  if (v.kind() == Value::Kind::kObject && columns != nullptr) {
    bool first = true;
    for (const Value* field : fieldsOver(v, *columns)) {
      if (!first) out << '\t';
      first = false;
      if (field != nullptr) writeField(out, *field, hole, pictures);
    }
  } else if (v.kind() == Value::Kind::kObject) {
    bool first = true;
    for (const Value::Member* m : sortedMembers(v)) {
      if (!first) out << '\t';
      first = false;
      writeField(out, m->second, hole, pictures);
    }
  } else if (v.kind() == Value::Kind::kArray) {
    bool first = true;
    for (const Value& item : v.Items()) {
      if (!first) out << '\t';
      first = false;
      writeField(out, item, hole, pictures);
    }
  } else {
    writeField(out, v, hole, pictures);
  }
  out << '\n';
}

void writeText(std::ostream& out, const Value& v, const json::Hole& hole, bool pictures) {
  if (v.kind() == Value::Kind::kArray) {
    const std::vector<std::string_view> columns = keyUnion(v);
    for (const Value& item : v.Items()) writeLine(out, item, hole, &columns, pictures);
  } else {
    writeLine(out, v, hole, nullptr, pictures);
  }
}

std::string cell(const Value& v) {
  std::string out;
  appendField(out, v, true);
  return out;
}

std::string renderTable(const Value& v) {
  if (v.kind() == Value::Kind::kObject) {
    std::vector<std::vector<std::string>> rows;
    for (const Value::Member* m : sortedMembers(v)) rows.push_back({pictured(m->first), cell(m->second)});
    return alignRows(rows);
  }
  const bool allObjects =
      v.kind() == Value::Kind::kArray &&
      std::all_of(v.Items().begin(), v.Items().end(),
                  [](const Value& item) { return item.kind() == Value::Kind::kObject; });
  if (!allObjects) {
    std::ostringstream text;
    writeText(text, v, {}, true);
    return text.str();
  }
  if (v.Items().empty()) return {};
  std::map<std::string_view, size_t> columns;
  for (const Value& item : v.Items()) {
    for (const Value::Member& m : item.Members()) columns.emplace(m.first, 0);
  }
  if (columns.empty()) return {};
  std::vector<std::vector<std::string>> rows;
  rows.reserve(v.Items().size() + 1);
  std::vector<std::string>& header = rows.emplace_back();
  for (auto& [key, index] : columns) {
    index = header.size();
    header.push_back(pictured(key));
  }
  for (const Value& item : v.Items()) {
    std::vector<std::string>& row = rows.emplace_back(columns.size());
    for (const Value::Member* m : sortedMembers(item)) row[columns[m->first]] = cell(m->second);
  }
  return alignRows(rows);
}

void writeJson(std::ostream& out, const Value& v, const json::Hole& hole) {
  json::WriteIndentedSorted(out, v, hole);
  out << '\n';
}

void writeTextForm(std::ostream& out, const Value& v, const json::Hole& hole) { writeText(out, v, hole, false); }

void writeJsonl(std::ostream& out, const Value& v, const json::Hole& hole) {
  if (v.kind() != Value::Kind::kArray) {
    json::WriteCompactReply(out, v, hole);
    out << '\n';
    return;
  }
  for (const Value& item : v.Items()) {
    json::WriteCompactReply(out, item, hole);
    out << '\n';
  }
}

void writeTable(std::ostream& out, const Value& v, const json::Hole&) {
  const std::string text = renderTable(v);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

const std::vector<FormatRow>& Formats() {
  static const std::vector<FormatRow> rows = {
      {"json", Format::kJson, PageItems::kIndented, writeJson},
      {"text", Format::kText, PageItems::kCompact, writeTextForm},
      {"jsonl", Format::kJsonl, PageItems::kCompact, writeJsonl},
      {"table", Format::kTable, PageItems::kWhole, writeTable},
  };
  return rows;
}

const FormatRow& RowOf(Format format) {
  for (const FormatRow& row : Formats()) {
    if (row.format == format) return row;
  }
  FatalStop("an output format without a row in Formats()");
}

std::optional<Format> ParseFormat(std::string_view name) {
  for (const FormatRow& row : Formats()) {
    if (row.name == name) return row.format;
  }
  return std::nullopt;
}

std::string FormatNames() {
  std::string names;
  const std::vector<FormatRow>& rows = Formats();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) names += i + 1 == rows.size() ? " or " : ", ";
    names += rows[i].name;
  }
  return names;
}

void Write(std::ostream& out, const Value& v, Format format, const json::Hole& hole) {
  RowOf(format).write(out, v, hole);
}

}  // namespace tarvo::output
