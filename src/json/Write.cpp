#include <algorithm>
#include <string>
#include <vector>

#include "json/Json.h"
#include "json/Utf8.h"

namespace tarvo::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

enum class Invalid { kEscape, kRaw };

// kEscape writes each invalid byte as \ufffd; kRaw writes U+FFFD itself,
// which is what a reply shows after its strings went through a decode.
void appendQuoted(std::string& out, std::string_view s, bool html, Invalid invalid) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  out += '"';
  while (p < end) {
    const unsigned char* run = p;
    while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\' &&
           !(html && (*p == '<' || *p == '>' || *p == '&'))) {
      ++p;
    }
    out.append(reinterpret_cast<const char*>(run), p - run);
    if (p == end) break;
    const unsigned char c = *p;
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
      }
      ++p;
      continue;
    }
    const size_t n = validUtf8Length(p, end - p);
    if (n == 0) {
      out += invalid == Invalid::kEscape ? std::string_view("\\ufffd") : kReplacementChar;
      ++p;
    } else if (n == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) {
      out += p[2] == 0xA8 ? "\\u2028" : "\\u2029";
      p += 3;
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
    }
  }
  out += '"';
}

bool hasInvalidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const size_t n = validUtf8Length(p, end - p);
    if (n == 0) return true;
    p += n;
  }
  return false;
}

std::string replaceInvalidUtf8(std::string_view s) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const size_t n = validUtf8Length(p, end - p);
    if (n == 0) {
      out += kReplacementChar;
      ++p;
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
    }
  }
  return out;
}

using Entry = std::pair<std::string_view, const Value*>;

// Sorts by key bytes and keeps, of each repeated key, the member that came
// last: a reader of the text would let that one win.
void sortKeepLast(std::vector<Entry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.first < b.first; });
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first) continue;
    entries[kept++] = entries[i];
  }
  entries.resize(kept);
}

std::vector<Entry> sortedMembers(const Value& v) {
  std::vector<Entry> entries;
  entries.reserve(v.Members().size());
  for (const Value::Member& m : v.Members()) entries.emplace_back(m.first, &m.second);
  sortKeepLast(entries);
  return entries;
}

void writeCompact(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::kNull: out += "null"; return;
    case Value::Kind::kBool: out += v.AsBool() ? "true" : "false"; return;
    case Value::Kind::kNumber: appendNumber(out, v.NumberText()); return;
    case Value::Kind::kString: appendQuoted(out, v.AsString(), true, Invalid::kEscape); return;
    case Value::Kind::kArray: {
      out += '[';
      bool first = true;
      for (const Value& item : v.Items()) {
        if (!first) out += ',';
        first = false;
        writeCompact(out, item);
      }
      out += ']';
      return;
    }
    case Value::Kind::kObject: {
      out += '{';
      bool first = true;
      for (const auto& [key, value] : sortedMembers(v)) {
        if (!first) out += ',';
        first = false;
        appendQuoted(out, key, true, Invalid::kEscape);
        out += ':';
        writeCompact(out, *value);
      }
      out += '}';
      return;
    }
  }
}

void newLine(std::string& out, size_t depth) {
  out += '\n';
  out.append(depth, '\t');
}

void writeIndented(std::string& out, const Value& v, size_t depth) {
  switch (v.kind()) {
    case Value::Kind::kNull:
    case Value::Kind::kBool:
    case Value::Kind::kNumber: writeCompact(out, v); return;
    case Value::Kind::kString: appendQuoted(out, v.AsString(), false, Invalid::kRaw); return;
    case Value::Kind::kArray: {
      if (v.Items().empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const Value& item : v.Items()) {
        if (!first) out += ',';
        first = false;
        newLine(out, depth + 1);
        writeIndented(out, item, depth + 1);
      }
      newLine(out, depth);
      out += ']';
      return;
    }
    case Value::Kind::kObject: {
      if (v.Members().empty()) {
        out += "{}";
        return;
      }
      std::vector<Entry> entries = sortedMembers(v);
      // Keys that differ only in invalid bytes become one key once those
      // bytes read as U+FFFD; the later of them in byte order wins.
      std::vector<std::string> replaced;
      if (std::any_of(entries.begin(), entries.end(),
                      [](const Entry& e) { return hasInvalidUtf8(e.first); })) {
        replaced.reserve(entries.size());
        for (Entry& e : entries) e.first = replaced.emplace_back(replaceInvalidUtf8(e.first));
        sortKeepLast(entries);
      }
      out += '{';
      bool first = true;
      for (const auto& [key, value] : entries) {
        if (!first) out += ',';
        first = false;
        newLine(out, depth + 1);
        appendQuoted(out, key, false, Invalid::kRaw);
        out += ": ";
        writeIndented(out, *value, depth + 1);
      }
      newLine(out, depth);
      out += '}';
      return;
    }
  }
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view s, bool html) {
  appendQuoted(out, s, html, Invalid::kEscape);
}

std::string WriteCompactSorted(const Value& v) {
  std::string out;
  writeCompact(out, v);
  return out;
}

std::string WriteIndentedSorted(const Value& v) {
  std::string out;
  writeIndented(out, v, 0);
  return out;
}

}  // namespace tarvo::json
