#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// UTF-8 decoding that never fails: each byte that is not part of a valid
// sequence decodes to U+FFFD on its own.
std::u32string DecodeUtf8(std::string_view s);
void AppendUtf8(std::string& out, char32_t cp);
std::string EncodeUtf8(std::u32string_view s);

// Number of code points, counting each invalid byte as one.
size_t CodePointCount(std::string_view s);

// The full Unicode case mappings, per code point (base/CaseMap.h): one code
// point may become several, so the result can be longer. In ASCII only A-Z
// and a-z change; invalid bytes are kept as they are.
std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);

// The one masking rule for credentials on screen and in traces: every byte
// but the last lastChars becomes "*"; a text no longer than lastChars is all
// asterisks. The result is as long as s.
std::string MosaicString(std::string_view s, size_t lastChars);

// What an error message shows of a value the user gave: the value itself
// when it has at most kEchoedChars code points (an invalid byte counts as
// one), else its first kEchoedChars followed by "…".
inline constexpr size_t kEchoedChars = 100;
std::string EchoText(std::string_view s);

// True for a parameter, member, header or flag name that holds a secret:
// one that contains "secret", "password", "token" or "privatekey" in any
// letter case. Such values are masked in traces and never echoed.
bool IsSecretName(std::string_view name);

// The backslash escape that JSON and quoted messages share for ", \, line
// feed, carriage return and tab ("\\n" for a line feed); null for any other
// byte.
const char* ShortEscape(unsigned char c);

// Decodes %XX escapes; a "%" not followed by two hex digits stays as it is.
// kSpace also reads "+" as a blank, as form bodies write it.
enum class Plus { kKeep, kSpace };
std::string PercentDecode(std::string_view s, Plus plus = Plus::kKeep);

// Digits with at most one decimal point among or after them ("5", "0.25",
// "2."), nothing else: no sign, exponent, blank or hexadecimal form.
std::optional<double> ParseDecimal(std::string_view text);
// Whether a text ParseDecimal accepts is above 0 and at most limit (a whole
// number's digits, "86400"), compared on its digits: a double may round a
// value just above the limit down to it, and one just above 0 to 0.
bool DecimalWithin(std::string_view text, std::string_view limit);

bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);

// "<op> <path>: <reason>" with the system's reason lower-cased at its first
// letter, e.g. "open /home/ann/.bashrc: permission denied".
std::string SystemErrorText(std::string_view op, std::string_view path, int errnum);
// strerror(errnum) with its first letter lower-cased.
std::string ErrnoText(int errnum);

}  // namespace tarvo
