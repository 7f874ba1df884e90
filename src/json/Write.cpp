#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "base/Strings.h"
#include "base/Utf8.h"
#include "json/Internal.h"
#include "json/Json.h"

namespace tarvo::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

enum class Invalid { kEscape, kRaw };

// kEscape writes each invalid byte as \ufffd; kRaw writes U+FFFD itself,
// which is what a reply shows after its strings went through a decode.
void appendQuoted(std::string& out, std::string_view s, HtmlChars html, Invalid invalid) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  out += '"';
  while (p < end) {
    const unsigned char* run = p;
    while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\' &&
           !(html == HtmlChars::kEscape && (*p == '<' || *p == '>' || *p == '&'))) {
      ++p;
    }
    out.append(reinterpret_cast<const char*>(run), p - run);
    if (p == end) break;
    const unsigned char c = *p;
    if (c < 0x80) {
      if (const char* escape = ShortEscape(c)) {
        out += escape;
      } else {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      }
      ++p;
      continue;
    }
    const size_t n = Utf8SequenceLength(p, end - p);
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
    const size_t n = Utf8SequenceLength(p, end - p);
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
    const size_t n = Utf8SequenceLength(p, end - p);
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

// kCompactReply is the compact form of a printed reply: no blanks, and the
// reply's escaping (no HTML escapes, U+FFFD itself for invalid bytes).
// kAsRead: compact text that reads back as the same value, members in
// their order, repeats kept, numbers as their text.
enum class Style { kCompact, kIndented, kCompactReply, kAsRead };

void newLine(std::string& out, size_t depth) {
  out += '\n';
  out.append(depth, '\t');
}

// Object members in the order they are written. A printed reply shows a
// reply after its strings went through a decode, where keys that differ
// only in invalid bytes became one key; the later of them in byte order wins.
std::vector<Entry> membersToWrite(const Value& v, Style style,
                                  std::vector<std::string>& replacedKeys) {
  if (style == Style::kAsRead) {
    std::vector<Entry> entries;
    entries.reserve(v.Members().size());
    for (const Value::Member& m : v.Members()) entries.emplace_back(m.first, &m.second);
    return entries;
  }
  std::vector<Entry> entries = sortedMembers(v);
  if (style != Style::kCompact &&
      std::any_of(entries.begin(), entries.end(),
                  [](const Entry& e) { return hasInvalidUtf8(e.first); })) {
    replacedKeys.reserve(entries.size());
    for (Entry& e : entries) e.first = replacedKeys.emplace_back(replaceInvalidUtf8(e.first));
    sortKeepLast(entries);
  }
  return entries;
}

// Where the text goes: out alone, or out as a buffer that is handed on to
// stream in pieces, so that a large reply is never held as text in full.
struct Target {
  std::ostream* stream = nullptr;
  const Hole* hole = nullptr;
  size_t depth = 0;  // levels the root is nested in, for the indentation
};

constexpr size_t kFlushAt = size_t{1} << 16;

void flush(std::string& out, std::ostream& stream) {
  stream.write(out.data(), static_cast<std::streamsize>(out.size()));
  out.clear();
}

// Iterative, like the reader: the depth of a value costs heap, not stack.
void write(std::string& out, const Value& root, Style style, const Target& target = {}) {
  struct Frame {
    const Value* container;
    std::vector<Entry> members;
    std::vector<std::string> replacedKeys;
    size_t next = 0;
  };
  const bool indented = style == Style::kIndented;
  const HtmlChars html = style == Style::kCompact ? HtmlChars::kEscape : HtmlChars::kKeep;
  const Invalid invalid = html == HtmlChars::kEscape ? Invalid::kEscape : Invalid::kRaw;
  std::vector<Frame> stack;
  const Value* v = &root;
  for (;;) {
    if (target.stream && out.size() >= kFlushAt) flush(out, *target.stream);
    if (target.stream && target.hole && v == target.hole->at) {
      flush(out, *target.stream);
      target.hole->fill(*target.stream);
    } else {
      switch (v->kind()) {
        case Value::Kind::kNull: out += "null"; break;
        case Value::Kind::kBool: out += v->AsBool() ? "true" : "false"; break;
        case Value::Kind::kNumber:
          if (style == Style::kAsRead) {
            out += v->NumberText();
          } else {
            appendNumber(out, v->NumberText());
          }
          break;
        case Value::Kind::kString:
          appendQuoted(out, v->AsString(), html, invalid);
          break;
        case Value::Kind::kArray:
          if (v->Items().empty()) {
            out += "[]";
          } else {
            out += '[';
            stack.push_back(Frame{v, {}, {}, 0});
          }
          break;
        case Value::Kind::kObject:
          if (v->Members().empty()) {
            out += "{}";
          } else {
            out += '{';
            Frame& f = stack.emplace_back(Frame{v, {}, {}, 0});
            f.members = membersToWrite(*v, style, f.replacedKeys);
          }
          break;
      }
    }
    // Close finished containers and move to the next element or member.
    for (;;) {
      if (stack.empty()) {
        if (target.stream) flush(out, *target.stream);
        return;
      }
      Frame& f = stack.back();
      const bool isObject = f.container->kind() == Value::Kind::kObject;
      const size_t size = isObject ? f.members.size() : f.container->Items().size();
      if (f.next == size) {
        if (indented) newLine(out, target.depth + stack.size() - 1);
        out += isObject ? '}' : ']';
        stack.pop_back();
        continue;
      }
      if (f.next > 0) out += ',';
      if (indented) newLine(out, target.depth + stack.size());
      if (isObject) {
        const Entry& e = f.members[f.next];
        appendQuoted(out, e.first, html, invalid);
        out += indented ? ": " : ":";
        v = e.second;
      } else {
        v = &f.container->Items()[f.next];
      }
      ++f.next;
      break;
    }
  }
}

}  // namespace

void appendReplyString(std::string& out, std::string_view s) { appendQuoted(out, s, HtmlChars::kKeep, Invalid::kRaw); }

void AppendQuoted(std::string& out, std::string_view s, HtmlChars html) {
  appendQuoted(out, s, html, Invalid::kEscape);
}

std::string WriteCompactSorted(const Value& v) {
  std::string out;
  write(out, v, Style::kCompact);
  return out;
}

std::string WriteCompactReply(const Value& v) {
  std::string out;
  write(out, v, Style::kCompactReply);
  return out;
}

std::string WriteIndentedSorted(const Value& v) {
  std::string out;
  write(out, v, Style::kIndented);
  return out;
}

}  // namespace tarvo::json

namespace tarvo::json {

void WriteIndentedSorted(std::ostream& out, const Value& v, const Hole& hole) {
  std::string buffer;
  write(buffer, v, Style::kIndented, Target{&out, hole.fill ? &hole : nullptr, 0});
}

void WriteCompactReply(std::ostream& out, const Value& v, const Hole& hole) {
  std::string buffer;
  write(buffer, v, Style::kCompactReply, Target{&out, hole.fill ? &hole : nullptr, 0});
}

void AppendIndentedSorted(std::string& out, const Value& v, size_t depth) {
  write(out, v, Style::kIndented, Target{nullptr, nullptr, depth});
}

void AppendCompactReply(std::string& out, const Value& v) { write(out, v, Style::kCompactReply); }

void AppendCompactAsRead(std::string& out, const Value& v) { write(out, v, Style::kAsRead); }

void WriteCompactAsRead(std::ostream& out, const Value& v, const Hole& hole) {
  std::string buffer;
  write(buffer, v, Style::kAsRead, Target{&out, hole.fill ? &hole : nullptr, 0});
}

}  // namespace tarvo::json
