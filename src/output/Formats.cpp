#include "output/Formats.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <sstream>
#include <streambuf>
#include <utility>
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

// The writers read a value through one of these: a json::Value, or a value
// in a document's text, whose strings are decoded as they are read.
struct TreeValue {
  const Value* v;

  Value::Kind kind() const { return v->kind(); }
  std::string_view string(std::string&) const { return v->AsString(); }
  std::vector<TreeValue> items() const {
    std::vector<TreeValue> out;
    out.reserve(v->Items().size());
    for (const Value& item : v->Items()) out.push_back({&item});
    return out;
  }
  std::vector<std::pair<std::string_view, TreeValue>> members() const {
    std::vector<std::pair<std::string_view, TreeValue>> out;
    out.reserve(v->Members().size());
    for (const Value::Member& m : v->Members()) out.emplace_back(m.first, TreeValue{&m.second});
    return out;
  }
  void appendCompact(std::string& out) const { json::AppendCompactReply(out, *v); }
  void writeCompact(std::ostream& out, const json::Hole& hole) const { json::WriteCompactReply(out, *v, hole); }
};

struct TextValue {
  const json::Document* doc;
  json::Document::Node node;
  std::deque<std::string>* keys;  // decoded keys, kept for the whole write

  Value::Kind kind() const { return doc->KindOf(node); }
  std::string_view string(std::string& scratch) const { return doc->String(node, scratch); }
  std::vector<TextValue> items() const {
    std::vector<TextValue> out;
    for (auto item = doc->First(node); item; item = doc->Next(*item, false)) out.push_back({doc, *item, keys});
    return out;
  }
  std::vector<std::pair<std::string_view, TextValue>> members() const {
    std::vector<std::pair<std::string_view, TextValue>> out;
    for (const auto& [key, value] : doc->Members(node, *keys)) out.emplace_back(key, TextValue{doc, value, keys});
    return out;
  }
  void appendCompact(std::string& out) const { doc->AppendCompactReply(out, node); }
  void writeCompact(std::ostream& out, const json::Hole&) const { doc->WriteCompactReply(out, node); }
};

// A scalar as a text field; containers as compact JSON. pictures: with
// control characters made visible, as a table shows them.
template <class V>
void appendField(std::string& out, const V& v, bool pictures = false) {
  std::string scratch;
  switch (v.kind()) {
    case Value::Kind::kNull: break;
    case Value::Kind::kString: {
      const std::string_view text = v.string(scratch);
      if (pictures) {
        out += pictured(text);
      } else {
        out += text;
      }
      break;
    }
    default:
      if (pictures) {
        std::string compact;
        v.appendCompact(compact);
        out += pictured(compact);
      } else {
        v.appendCompact(out);
      }
  }
}

// Members by key bytes, a repeated key once with its last value, as the
// JSON forms show them.
template <class V>
std::vector<std::pair<std::string_view, V>> sortedMembers(const V& object) {
  std::map<std::string_view, V> byKey;
  for (const auto& [key, value] : object.members()) byKey.insert_or_assign(key, value);
  return {byKey.begin(), byKey.end()};
}

// The keys of the objects among an array's elements, sorted: the columns
// every object of the array is printed over.
template <class V>
std::vector<std::string_view> keyUnion(const std::vector<V>& items) {
  std::map<std::string_view, bool> keys;
  for (const V& item : items) {
    if (item.kind() != Value::Kind::kObject) continue;
    for (const auto& m : item.members()) keys.emplace(m.first, true);
  }
  std::vector<std::string_view> out;
  out.reserve(keys.size());
  for (const auto& [key, unused] : keys) out.push_back(key);
  return out;
}

// An object's fields over columns: its member of each key (the last one of
// that name), or nothing where it lacks one.
template <class V>
std::vector<std::optional<V>> fieldsOver(const V& object, const std::vector<std::string_view>& columns) {
  std::map<std::string_view, V> byKey;
  for (const auto& [key, value] : object.members()) byKey.insert_or_assign(key, value);
  std::vector<std::optional<V>> out;
  out.reserve(columns.size());
  for (std::string_view key : columns) {
    auto it = byKey.find(key);
    out.push_back(it == byKey.end() ? std::nullopt : std::optional<V>(it->second));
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
template <class V>
void writeField(std::ostream& out, const V& v, const json::Hole& hole, bool pictures) {
  if (pictures) {
    std::string field;
    appendField(field, v, true);
    out << field;
    return;
  }
  std::string scratch;
  switch (v.kind()) {
    case Value::Kind::kNull: break;
    case Value::Kind::kString: {
      const std::string_view text = v.string(scratch);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      break;
    }
    default: v.writeCompact(out, hole);
  }
}

// One line of tab-separated fields for a container, one field for a scalar;
// an object over columns when given, else over its own keys.
template <class V>
void writeLine(std::ostream& out, const V& v, const json::Hole& hole, const std::vector<std::string_view>* columns,
               bool pictures) {
  if (v.kind() == Value::Kind::kObject && columns != nullptr) {
    bool first = true;
    for (const std::optional<V>& field : fieldsOver(v, *columns)) {
      if (!first) out << '\t';
      first = false;
      if (field) writeField(out, *field, hole, pictures);
    }
  } else if (v.kind() == Value::Kind::kObject) {
    bool first = true;
    for (const auto& m : sortedMembers(v)) {
      if (!first) out << '\t';
      first = false;
      writeField(out, m.second, hole, pictures);
    }
  } else if (v.kind() == Value::Kind::kArray) {
    bool first = true;
    for (const V& item : v.items()) {
      if (!first) out << '\t';
      first = false;
      writeField(out, item, hole, pictures);
    }
  } else {
    writeField(out, v, hole, pictures);
  }
  out << '\n';
}

template <class V>
void writeText(std::ostream& out, const V& v, const json::Hole& hole, bool pictures) {
  if (v.kind() == Value::Kind::kArray) {
    const std::vector<V> items = v.items();
    const std::vector<std::string_view> columns = keyUnion(items);
    for (const V& item : items) writeLine(out, item, hole, &columns, pictures);
  } else {
    writeLine(out, v, hole, nullptr, pictures);
  }
}

template <class V>
std::string cell(const V& v) {
  std::string out;
  appendField(out, v, true);
  return out;
}

// Passes what is written on to out as pictured() shows it. A UTF-8
// sequence cut between two writes is held until it is whole, so the bytes
// are those of picturing the whole text at once.
class PicturingBuffer : public std::streambuf {
 public:
  explicit PicturingBuffer(std::ostream& out) : out_(out) {}
  void Finish() { drain(true); }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      const char ch = static_cast<char>(c);
      xsputn(&ch, 1);
    }
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    if (pending_.size() >= (size_t{1} << 16)) drain(false);
    return n;
  }

 private:
  void drain(bool whole) {
    size_t keep = 0;
    for (size_t i = 1; !whole && i <= std::min<size_t>(3, pending_.size()); ++i) {
      const auto b = static_cast<unsigned char>(pending_[pending_.size() - i]);
      if ((b & 0xC0) == 0x80) continue;
      const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (length > i) keep = i;
      break;
    }
    const std::string text = pictured(std::string_view(pending_).substr(0, pending_.size() - keep));
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    pending_.erase(0, pending_.size() - keep);
  }

  std::ostream& out_;
  std::string pending_;
};

// One object as key/value rows, each value written as it is read rather
// than built as a cell first: only the key column needs aligning.
template <class V>
void writeObjectTable(std::ostream& out, const V& object) {
  const auto members = sortedMembers(object);
  size_t keyWidth = 0;
  for (const auto& m : members) keyWidth = std::max(keyWidth, DisplayWidth(pictured(m.first)));
  std::string scratch;
  for (const auto& [key, value] : members) {
    const std::string shown = pictured(key);
    const Value::Kind kind = value.kind();
    const bool emptyCell =
        kind == Value::Kind::kNull || (kind == Value::Kind::kString && value.string(scratch).empty());
    out << shown;
    if (!emptyCell) {
      out << std::string(keyWidth - DisplayWidth(shown) + 2, ' ');
      if (kind == Value::Kind::kString) {
        out << pictured(value.string(scratch));
      } else {
        PicturingBuffer picturing(out);
        std::ostream cellOut(&picturing);
        value.writeCompact(cellOut, {});
        picturing.Finish();
      }
    }
    out << '\n';
  }
}

template <class V>
std::string renderTable(const V& v) {
  const std::vector<V> items = v.kind() == Value::Kind::kArray ? v.items() : std::vector<V>();
  const bool allObjects = v.kind() == Value::Kind::kArray && std::all_of(items.begin(), items.end(), [](const V& item) {
                            return item.kind() == Value::Kind::kObject;
                          });
  if (!allObjects) {
    std::ostringstream text;
    writeText(text, v, {}, true);
    return text.str();
  }
  if (items.empty()) return {};
  std::map<std::string_view, size_t> columns;
  for (const V& item : items) {
    for (const auto& m : item.members()) columns.emplace(m.first, 0);
  }
  if (columns.empty()) return {};
  std::vector<std::vector<std::string>> rows;
  rows.reserve(items.size() + 1);
  std::vector<std::string>& header = rows.emplace_back();
  for (auto& [key, index] : columns) {
    index = header.size();
    header.push_back(pictured(key));
  }
  for (const V& item : items) {
    std::vector<std::string>& row = rows.emplace_back(columns.size());
    for (const auto& m : sortedMembers(item)) row[columns[m.first]] = cell(m.second);
  }
  return alignRows(rows);
}

template <class V>
void writeJsonl(std::ostream& out, const V& v, const json::Hole& hole) {
  if (v.kind() != Value::Kind::kArray) {
    v.writeCompact(out, hole);
    out << '\n';
    return;
  }
  for (const V& item : v.items()) {
    item.writeCompact(out, hole);
    out << '\n';
  }
}

template <class V>
void writeTable(std::ostream& out, const V& v) {
  if (v.kind() == Value::Kind::kObject) {
    writeObjectTable(out, v);
    return;
  }
  const std::string text = renderTable(v);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void writeJson(std::ostream& out, const Value& v, const json::Hole& hole) {
  json::WriteIndentedSorted(out, v, hole);
  out << '\n';
}
void writeTextForm(std::ostream& out, const Value& v, const json::Hole& hole) {
  writeText(out, TreeValue{&v}, hole, false);
}
void writeJsonlForm(std::ostream& out, const Value& v, const json::Hole& hole) { writeJsonl(out, TreeValue{&v}, hole); }
void writeTableForm(std::ostream& out, const Value& v, const json::Hole&) { writeTable(out, TreeValue{&v}); }

void documentJson(std::ostream& out, const json::Document& d) {
  d.WriteIndentedSorted(out);
  out << '\n';
}
void documentText(std::ostream& out, const json::Document& d) {
  std::deque<std::string> keys;
  writeText(out, TextValue{&d, d.Root(), &keys}, {}, false);
}
void documentJsonl(std::ostream& out, const json::Document& d) {
  std::deque<std::string> keys;
  writeJsonl(out, TextValue{&d, d.Root(), &keys}, {});
}
void documentTable(std::ostream& out, const json::Document& d) {
  std::deque<std::string> keys;
  writeTable(out, TextValue{&d, d.Root(), &keys});
}

}  // namespace

const std::vector<FormatRow>& Formats() {
  static const std::vector<FormatRow> rows = {
      {"json", Format::kJson, PageItems::kIndented, writeJson, documentJson},
      {"text", Format::kText, PageItems::kCompact, writeTextForm, documentText},
      {"jsonl", Format::kJsonl, PageItems::kCompact, writeJsonlForm, documentJsonl},
      {"table", Format::kTable, PageItems::kWhole, writeTableForm, documentTable},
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

void Write(std::ostream& out, const json::Document& d, Format format) { RowOf(format).writeDocument(out, d); }

}  // namespace tarvo::output
