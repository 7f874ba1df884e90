/*
 * Parses INI-style text into ordered sections of key-to-value maps and answers lookups with
 * "%(name)s" references expanded. Parse reads line by line through lineReader and hands each value
 * to readValue, which may take further lines for quoted or continued values. Keys and values are
 * trimmed of the white space that isSpace lists. A later key in a section overwrites an earlier
 * one, and a repeated header reopens its section. Values are stored raw and expanded only when
 * Value reads them.
 */
#include "config/Ini.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/Files.h"
#include "base/Strings.h"

namespace tarvo::config {
namespace {

constexpr const char* kDefaultSection = "DEFAULT";

// ASCII white space, the listed code points, and the range 0x2000 to 0x200A.
bool isSpace(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Length of the UTF-8 sequence for a white-space character at the start (or
// end) of s, 0 if there is none.
size_t spaceAtFront(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return isSpace(c) ? 1 : 0;
  // The lead byte gives the sequence length; a stray continuation byte is taken as one byte, which
  // then fails the decode below.
  const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (n > s.size()) return 0;
  std::u32string cp = DecodeUtf8(s.substr(0, n));
  // A decode that yields anything but one valid code point means the bytes are not a space.
  return cp.size() == 1 && cp[0] != 0xFFFD && isSpace(cp[0]) ? n : 0;
}

// Walks back over continuation bytes to the start of the last character.
size_t spaceAtBack(std::string_view s) {
  for (size_t n = 1; n <= 4 && n <= s.size(); ++n) {
    std::string_view tail = s.substr(s.size() - n);
    // Continuation bytes are skipped until the lead byte of the last character; that character
    // counts only if its sequence is exactly the bytes to the end.
    if ((static_cast<unsigned char>(tail[0]) & 0xC0) == 0x80) continue;
    return spaceAtFront(tail) == n ? n : 0;
  }
  return 0;
}

std::string_view trimLeft(std::string_view s) {
  while (size_t n = spaceAtFront(s)) s.remove_prefix(n);
  return s;
}

std::string_view trim(std::string_view s) {
  s = trimLeft(s);
  while (size_t n = spaceAtBack(s)) s.remove_suffix(n);
  return s;
}

// Lines with their line feed, as the value rules need it.
class lineReader {
 public:
  explicit lineReader(std::string_view text) : text_(text) {}
  bool eof() const { return eof_; }
  int number() const { return number_; }
  // Each line keeps its line feed. Text ending in a line feed yields one more empty line with eof
  // set, so "a\n" gives "a\n" and then "". number() is 1 after the first call.
  std::string_view next() {
    const size_t end = text_.find('\n', pos_);
    std::string_view line;
    if (end == std::string_view::npos) {
      line = text_.substr(pos_);
      pos_ = text_.size();
      eof_ = true;
    } else {
      line = text_.substr(pos_, end + 1 - pos_);
      pos_ = end + 1;
    }
    ++number_;
    return line;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  bool eof_ = false;
  int number_ = 0;
};

Error lineError(const char* what, int line) { return Error::Plain(std::string(what) + " on line " + std::to_string(line)); }

// in starts right after the key's delimiter and may end with the line feed.
Result<std::string> readValue(std::string_view in, lineReader& lines) {
  // The starting line number is kept so an unclosed quote is reported where it began.
  const int start = lines.number();
  std::string_view line = trimLeft(in);
  // trimLeft also removes the line feed, so "key=\n" gives an empty value.
  if (line.empty()) return std::string();

  std::string_view quote;
  // A triple quote needs at least one byte after it; a single backquote is the other quote.
  if (line.size() > 3 && line.substr(0, 3) == "\"\"\"") {
    quote = "\"\"\"";
  } else if (line[0] == '`') {
    quote = "`";
  }
  if (!quote.empty()) {
    std::string_view rest = line.substr(quote.size());
    // rfind takes the last quote on the line, so anything after it is dropped; for example `a`b`
    // gives a`b.
    if (size_t pos = rest.rfind(quote); pos != std::string_view::npos) return std::string(rest.substr(0, pos));
    std::string value(rest);
    for (;;) {
      std::string_view next = lines.next();
      // Following lines are appended with their line feeds until a line holding the quote, of
      // which only the part before its last quote is kept.
      if (size_t pos = next.rfind(quote); pos != std::string_view::npos) {
        value += next.substr(0, pos);
        return value;
      }
      value += next;
      if (lines.eof()) return lineError("missing closing quote of the value", start);
    }
  }

  line = trim(line);
  // A trailing backslash joins the next trimmed lines with no separator; "a\" then "b\" then "c"
  // gives "abc". An empty line, the end of input, or a line not ending in a backslash stops it.
  if (line.back() == '\\') {
    std::string value(line.substr(0, line.size() - 1));
    while (!lines.eof()) {
      std::string_view next = trim(lines.next());
      if (next.empty()) break;
      value += next;
      if (value.back() != '\\') break;
      value.pop_back();
    }
    return value;
  }

  // Inline comments are cut only from plain values, never from quoted or continued ones; "x # y"
  // gives "x".
  if (size_t i = line.find_first_of("#;"); i != std::string_view::npos) line = trim(line.substr(0, i));
  // One pair of matching single or double quotes around the whole value is removed, so 'x' gives x
  // while "x' stays as it is.
  if (line.size() >= 2 && (line[0] == '"' || line[0] == '\'') && line.back() == line[0]) {
    line = line.substr(1, line.size() - 2);
  }
  return std::string(line);
}

}  // namespace

// Finds or appends a section, so sections keep first-seen order; the reference returned can be
// invalidated by a later call that appends.
IniFile::Section& IniFile::section(const std::string& name) {
  for (auto& s : sections_) {
    if (s.name == name) return s;
  }
  sections_.push_back(Section{name, {}});
  return sections_.back();
}

const IniFile::Section* IniFile::find(const std::string& name) const {
  for (const auto& s : sections_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

Result<IniFile> IniFile::Parse(std::string_view text) {
  // Three leading marker bytes are skipped so they do not become part of the first key.
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  IniFile file;
  // DEFAULT always exists and comes first, and keys before any header go into it.
  file.section(kDefaultSection);
  std::string current = kDefaultSection;
  lineReader lines(text);
  while (!lines.eof()) {
    std::string_view line = trimLeft(lines.next());
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      // The last ']' closes the header and text after it is ignored, so "[prod] x" names prod.
      const size_t close = line.rfind(']');
      if (close == std::string_view::npos) return lineError("unclosed section header", lines.number());
      current = std::string(line.substr(1, close - 1));
      if (current.empty()) return lineError("empty section name", lines.number());
      file.section(current);
      continue;
    }
    // The first '=' or ':' splits the line, so a key holds neither while a value may hold both.
    const size_t delim = line.find_first_of("=:");
    if (delim == std::string_view::npos) return lineError("key-value delimiter not found", lines.number());
    if (delim == 0) return lineError("empty key name", lines.number());
    std::string key(trim(line.substr(0, delim)));
    auto value = readValue(line.substr(delim + 1), lines);
    if (!value.ok()) return value.error();
    // A repeated key in the same section keeps only its last value.
    file.section(current).keys[key] = std::move(value.value());
  }
  return file;
}

Result<IniFile> IniFile::Load(const std::string& path) {
  Result<std::string> data = ReadFile(path);
  if (!data.ok()) return data.error();
  return Parse(data.value());
}

std::vector<std::string> IniFile::SectionStrings() const {
  std::vector<std::string> names;
  for (const auto& s : sections_) names.push_back(s.name);
  return names;
}

bool IniFile::HasKey(const std::string& section, const std::string& key) const {
  const Section* s = find(section);
  return s != nullptr && s->keys.count(key) != 0;
}

std::optional<std::string> IniFile::Value(const std::string& section, const std::string& key) const {
  const Section* s = find(section);
  if (s == nullptr) return std::nullopt;
  auto it = s->keys.find(key);
  if (it == s->keys.end()) return std::nullopt;
  // References are expanded on each lookup, against the stored raw values.
  return expand(*s, key, it->second);
}

namespace {

// The first "%(name)s" in text: its position and length, or npos.
std::pair<size_t, size_t> firstReference(std::string_view text) {
  for (size_t i = text.find("%("); i != std::string_view::npos; i = text.find("%(", i + 1)) {
    const size_t close = text.find(')', i + 2);
    if (close == std::string_view::npos) break;
    // A reference needs a non-empty name and an 's' right after ')', so "%()s" and "%(a)" are
    // passed over.
    if (close > i + 2 && close + 1 < text.size() && text[close + 1] == 's') return {i, close + 2 - i};
  }
  return {std::string_view::npos, 0};
}

}  // namespace

// Each pass replaces every occurrence of the first reference left by the
// referenced key's stored value, looked up in the same section, else (or
// when it is the key itself) in DEFAULT. A reference found in neither stops
// the expansion and stays in the text.
std::string IniFile::expand(const Section& section, const std::string& key, std::string value) const {
  const Section* defaults = find(kDefaultSection);
  // The 99-pass cap ends reference cycles such as a key naming another that names it back.
  for (int pass = 0; pass < 99; ++pass) {
    auto [pos, len] = firstReference(value);
    if (pos == std::string::npos) break;
    const std::string reference = value.substr(pos, len);
    const std::string name = reference.substr(2, len - 4);
    const std::string* replacement = nullptr;
    // A key referring to itself is looked up only in DEFAULT.
    if (auto it = section.keys.find(name); it != section.keys.end() && name != key) replacement = &it->second;
    if (replacement == nullptr && defaults != nullptr) {
      if (auto it = defaults->keys.find(name); it != defaults->keys.end()) replacement = &it->second;
    }
    if (replacement == nullptr) break;

    size_t count = 0;
    // Non-overlapping occurrences are counted so the size after replacement is known before
    // building it.
    for (size_t at = value.find(reference); at != std::string::npos; at = value.find(reference, at + len)) ++count;
    const size_t grown = value.size() - count * len + count * replacement->size();
    // Growth beyond kMaxExpandedValue stops the expansion and leaves the reference in the text; a
    // replacement that does not grow the value is always made.
    if (grown > kMaxExpandedValue && grown > value.size()) break;

    std::string out;
    out.reserve(grown);
    size_t from = 0;
    // Each occurrence is replaced by copying the text between occurrences and then the
    // replacement.
    for (size_t at = value.find(reference); at != std::string::npos; at = value.find(reference, from)) {
      out.append(value, from, at - from);
      out += *replacement;
      from = at + len;
    }
    out.append(value, from, std::string::npos);
    value = std::move(out);
  }
  return value;
}

}  // namespace tarvo::config
