#include "http/Trace.h"

#include <algorithm>
#include <cstdio>

#include "base/Strings.h"
#include "http/Url.h"
#include "json/Json.h"

namespace tarvo::http {
namespace {

// What the masks keep in the clear: as many bytes as `configure` shows.
constexpr std::size_t kShownBytes = 3;

std::string mask(std::string_view s) { return MosaicString(s, kShownBytes); }

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

std::string escape(std::string_view s, const char* space) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += space;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool isSignatureName(std::string_view name) { return ToLower(name) == "signature"; }

// Every string and number inside v masked.
void maskAll(json::Value& v) {
  switch (v.kind()) {
    case json::Value::Kind::kString:
      v = json::Value::String(mask(v.AsString()));
      break;
    case json::Value::Kind::kNumber:
      v = json::Value::String(mask(v.NumberText()));
      break;
    case json::Value::Kind::kArray:
      for (json::Value& item : v.Items()) maskAll(item);
      break;
    case json::Value::Kind::kObject:
      for (auto& member : v.Members()) maskAll(member.second);
      break;
    default:
      break;
  }
}

void maskMembers(json::Value& v) {
  if (v.kind() == json::Value::Kind::kString) {
    if (HoldsPrivateKey(v.AsString())) maskAll(v);
  } else if (v.kind() == json::Value::Kind::kArray) {
    for (json::Value& item : v.Items()) maskMembers(item);
  } else if (v.kind() == json::Value::Kind::kObject) {
    for (auto& [name, value] : v.Members()) {
      if (IsSecretName(name)) {
        maskAll(value);
      } else {
        maskMembers(value);
      }
    }
  }
}

std::string headerValue(std::string_view head, std::string_view name) {
  std::size_t start = 0;
  while (start < head.size()) {
    std::size_t end = head.find('\n', start);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && ToLower(line.substr(0, colon)) == ToLower(name)) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      return std::string(value);
    }
    start = end + 1;
  }
  return "";
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string millis(const std::optional<long long>& micros) {
  if (!micros) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms", static_cast<double>(*micros) / 1000.0);
  return text;
}

}  // namespace

bool IsSecretName(std::string_view name) { return tarvo::IsSecretName(name); }

bool HoldsPrivateKey(std::string_view value) {
  const size_t begin = value.find("-----BEGIN ");
  return begin != std::string_view::npos && value.find("PRIVATE KEY-----", begin) != std::string_view::npos;
}

std::string MaskQuery(std::string_view query) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t end = query.find('&', start);
    std::string_view pair = query.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos) {
      const std::string name = PercentDecode(pair.substr(0, eq), Plus::kSpace);
      if (isSignatureName(name) || IsSecretName(name) ||
          HoldsPrivateKey(PercentDecode(pair.substr(eq + 1), Plus::kSpace))) {
        out += pair.substr(0, eq + 1);
        out += mask(pair.substr(eq + 1));
      } else {
        out += pair;
      }
    } else {
      out += pair;
    }
    if (end == std::string_view::npos) break;
    out += '&';
    start = end + 1;
  }
  return out;
}

std::string MaskJson(std::string_view text) {
  auto parsed = json::Parse(text);
  if (!parsed.ok()) return std::string(text);
  json::Value v = std::move(parsed.value());
  maskMembers(v);
  return json::WriteCompactSorted(v);
}

std::string MaskHeaderLine(std::string_view line) {
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::string(line);
  const std::string name = ToLower(line.substr(0, colon));
  std::string_view value = line.substr(colon + 1);
  std::size_t lead = 0;
  while (lead < value.size() && value[lead] == ' ') ++lead;
  const std::string prefix(line.substr(0, colon + 1 + lead));
  value.remove_prefix(lead);
  if (name == "authorization" || name == "proxy-authorization") {
    std::size_t sig = value.find("Signature=");
    if (name == "authorization" && sig != std::string_view::npos) {
      sig += 10;
      std::size_t end = value.find_first_of(", ", sig);
      if (end == std::string_view::npos) end = value.size();
      return prefix + std::string(value.substr(0, sig)) + mask(value.substr(sig, end - sig)) +
             std::string(value.substr(end));
    }
    std::size_t space = value.find(' ');
    if (space == std::string_view::npos) return prefix + mask(value);
    return prefix + std::string(value.substr(0, space + 1)) + mask(value.substr(space + 1));
  }
  if (IsSecretName(name) || HoldsPrivateKey(value)) return prefix + mask(value);
  return std::string(line);
}

std::string MaskRequestLine(std::string_view line) {
  std::size_t q = line.find('?');
  if (q == std::string_view::npos) return std::string(line);
  std::size_t end = line.find(' ', q);
  if (end == std::string_view::npos) end = line.size();
  return std::string(line.substr(0, q + 1)) + MaskQuery(line.substr(q + 1, end - q - 1)) +
         std::string(line.substr(end));
}

Trace::Trace(std::ostream& out, std::vector<std::string> secrets) : out_(out) {
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    std::string quoted;
    json::AppendQuoted(quoted, secret, json::HtmlChars::kEscape);
    for (std::string form : {secret, escape(secret, "%20"), escape(secret, "+"), quoted.substr(1, quoted.size() - 2)}) {
      if (std::none_of(replacements_.begin(), replacements_.end(),
                       [&](const auto& r) { return r.first == form; })) {
        replacements_.emplace_back(form, mask(form));
      }
    }
  }
  // The longest first, so that one form is never cut by another.
  std::sort(replacements_.begin(), replacements_.end(),
            [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

std::string Trace::MaskText(std::string_view text) const {
  std::string out(text);
  for (const auto& [secret, masked] : replacements_) {
    for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + masked.size())) {
      out.replace(at, secret.size(), masked);
    }
  }
  return out;
}

void Trace::line(std::string_view text) { out_ << "debug: " << RedactUrls(MaskText(text)) << "\n"; }

void Trace::Attempt(int attempt, int of, const Request& request) {
  line("attempt " + std::to_string(attempt) + " of " + std::to_string(of) + ": " + DescribeRequest(request));
  out_.flush();
}

void Trace::Hop(const HopTrace& hop) {
  const std::vector<std::string_view> head = splitLines(hop.requestHead);
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i].empty()) continue;
    line("> " + (i == 0 ? MaskRequestLine(head[i]) : MaskHeaderLine(head[i])));
  }
  if (!head.empty()) {
    line(">");
    const std::string type = ToLower(headerValue(hop.requestHead, "Content-Type"));
    std::string body = hop.requestBody;
    if (type.starts_with("application/x-www-form-urlencoded")) {
      body = MaskQuery(body);
    } else if (type.starts_with("application/json")) {
      body = MaskJson(body);
    }
    for (std::string_view bodyLine : splitLines(body)) line("> " + std::string(bodyLine));
  }
  // A header folded over several lines (obsolete, still sent) is joined
  // first, so that its mask covers all of its value.
  std::vector<std::string> replyLines;
  for (const std::string& reply : hop.replyHead) {
    std::string_view text = reply;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (text.empty()) continue;
    const bool continued = text.front() == ' ' || text.front() == '\t';
    if (continued && !replyLines.empty() && !replyLines.back().starts_with("HTTP/")) {
      while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
      replyLines.back() += " ";
      replyLines.back() += text;
    } else {
      replyLines.emplace_back(text);
    }
  }
  for (const std::string& text : replyLines) {
    line("< " + (text.starts_with("HTTP/") ? text : MaskHeaderLine(text)));
  }
  if (hop.bodyBytes) line("< body " + std::to_string(*hop.bodyBytes) + " bytes");
  const auto& t = hop.timings;
  line("time lookup " + millis(t.nameLookup) + ", connect " + millis(t.connect) + ", tls " + millis(t.tls) +
       ", first byte " + millis(t.firstByte) + ", total " + millis(t.total));
  out_.flush();
}

void Trace::Failed(int attempt, const std::string& error) {
  line("attempt " + std::to_string(attempt) + " failed: " + error);
  out_.flush();
}

void Trace::Retry(int nextAttempt, std::chrono::nanoseconds wait) {
  line("retry: waiting " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) +
       " ms before attempt " + std::to_string(nextAttempt));
  out_.flush();
}

}  // namespace tarvo::http
