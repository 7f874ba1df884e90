/*
 * Turns a shell completion request, the command line and cursor offset found in COMP_LINE and
 * COMP_POINT, into a Completion. The cursor text is read strictly and clamped into the line, the
 * line is cut at the cursor and split into words shell-style, and the last word becomes Current
 * while the words after the command name become Args. A line too short to split stops the process.
 */
#include "cli/Completion.h"

#include <charconv>
#include <optional>

#include "base/Fatal.h"
#include "base/Strings.h"

namespace tarvo::cli {
namespace {

// An optional sign and at least one digit, nothing else, within 64 bits.
// from_chars alone would accept a prefix ("5x") and reject "+5".
std::optional<int64_t> parsePoint(const std::string& text) {
  size_t start = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    start = 1;
  }
  // Empty text or a bare sign has no digits.
  if (start == text.size()) return std::nullopt;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  const std::string digits = (negative ? "-" : "") + text.substr(start);
  int64_t value = 0;
  // The digits are already known valid, so only a value beyond int64 fails: "9223372036854775808"
  // does, "-9223372036854775808" does not.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string formatWords(const std::vector<std::string>& words) {
  // Joins words with single spaces inside brackets for messages: {"tar"} gives "[tar]", no words
  // give "[]".
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += words[i];
  }
  out += ']';
  return out;
}

}  // namespace

CompletionPtr ParseCompletionForShell(const Getenv& getenv) {
  return ParseCompletion(getenv("COMP_LINE"), getenv("COMP_POINT"));
}

CompletionPtr ParseCompletion(const std::string& line, const std::string& point) {
  // An empty COMP_LINE means a normal run, not a completion request.
  if (line.empty()) return nullptr;
  std::optional<int64_t> parsed = parsePoint(point);
  if (!parsed) return nullptr;
  const auto length = static_cast<int64_t>(line.size());
  // A shell never sends a negative cursor; reading from before the line is
  // impossible, so the cursor is taken to stand at its start.
  const int64_t p = *parsed < 0 ? 0 : (*parsed < length ? *parsed : length);

  std::vector<std::string> words = parseLineForCompletion(line, p);
  auto completion = std::make_shared<Completion>();
  completion->line = line;
  completion->point = p;
  // Only a space, not a tab, as the line's last byte starts a new word: Current stays empty and
  // all words after the first, the empty last one included, go to Args, so "tarvo widget " at 13
  // gives {"widget", ""}.
  if (line.back() == ' ') {
    completion->Args.assign(words.begin() + 1, words.end());
    return completion;
  }
  // The command name and the current word are both needed; "tarvo" at 5, or any line at 0, yields
  // fewer.
  if (words.size() < 2) {
    FatalStop("unexcepted args " + formatWords(words) + " for line '" + line + "'");
  }
  completion->Current = words.back();
  completion->Args.assign(words.begin() + 1, words.end() - 1);
  return completion;
}

std::vector<std::string> parseLineForCompletion(const std::string& line, int64_t point) {
  if (point > static_cast<int64_t>(line.size())) {
    FatalStop(line + "[" + std::to_string(point) + "] out of range");
  }
  if (point < 0) point = 0;

  std::vector<std::string> words;
  std::string word;
  char32_t quote = 0;
  bool escaped = false;
  // Only bytes before the cursor are read; a multi-byte character cut by the cursor decodes to one
  // replacement character.
  for (char32_t c : DecodeUtf8(std::string_view(line).substr(0, static_cast<size_t>(point)))) {
    if (escaped) {
      AppendUtf8(word, c);
      escaped = false;
    } else if (c == U'\\') {
      AppendUtf8(word, c);
      escaped = true;
    } else if (quote != 0) {
      AppendUtf8(word, c);
      // Only the same quote mark closes; blanks and the other mark join the word meanwhile.
      if (c == quote) quote = 0;
    } else if (c == U' ' || c == U'\t') {
      if (!word.empty()) {
        words.push_back(std::move(word));
        word.clear();
      }
    } else if (c == U'"' || c == U'\'') {
      AppendUtf8(word, c);
      quote = c;
    } else {
      AppendUtf8(word, c);
    }
  }
  // The last word is pushed even when empty, which is how a trailing blank yields an empty current
  // word.
  words.push_back(std::move(word));
  return words;
}

}  // namespace tarvo::cli
