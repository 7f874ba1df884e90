/*
 * Computes an AWS Signature Version 4 Authorization value and writes the signing headers back into
 * the caller's list. SignV4 strips earlier signing headers, appends X-Amz-Date and optionally the
 * payload hash header, and folds all headers into a sorted lower-case map. It then builds the
 * canonical request, the string to sign and the HMAC key chain, in that order. The helpers each
 * produce one part of the canonical request: the path, the query or trimmed header values.
 */
#include "sdk/SigV4.h"

#include <algorithm>
#include <map>
#include <vector>

#include "base/Strings.h"
#include "sdk/Signature.h"

namespace tarvo::sdk {
namespace {

constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";

// Only ASCII A-Z change; other bytes, including UTF-8, pass through whatever the locale.
std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool sameName(std::string_view a, std::string_view b) { return asciiLower(a) == asciiLower(b); }

// "20150830T123600Z": the timestamp without its separators.
std::string amzDate(std::chrono::system_clock::time_point t) {
  // Drops every '-' and ':' from UtcTimestamp's text; SignV4 takes the first eight characters of
  // the result as the day.
  std::string out;
  for (char c : UtcTimestamp(t)) {
    if (c != '-' && c != ':') out += c;
  }
  return out;
}

// Empty and "." segments are dropped, and ".." pops one kept segment (or nothing at the root). The
// <= bound also visits the segment after a final slash. For example "/a/./b/../c//" keeps a and c
// and, since it ends in '/', gives "/a/c/", while "/.." gives "/".
std::string removeDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (std::string_view segment : kept) {
    out += '/';
    out += segment;
  }
  if (!kept.empty() && path.back() == '/') out += '/';
  return out.empty() ? "/" : out;
}

// Each segment between slashes is encoded separately, so the slashes stay literal. Once no slash
// is left, substr with npos takes the rest.
std::string canonicalUri(std::string_view path, PathNormalization normalization) {
  std::string p = path.empty() ? std::string("/") : std::string(path);
  if (normalization == PathNormalization::kNormalize) p = removeDotSegments(p);
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t slash = p.find('/', start);
    out += PercentEncode(std::string_view(p).substr(start, slash - start));
    if (slash == std::string::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

// Empty items from "&&" or an empty query are skipped, and an item without "=" still renders
// "name=". Decoding before encoding brings differently escaped spellings to one form. Pairs sort
// by encoded name, then value: "b=2&a&c=" gives "a=&b=2&c=".
std::string canonicalQuery(std::string_view rawQuery) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  while (start <= rawQuery.size()) {
    size_t end = rawQuery.find('&', start);
    if (end == std::string_view::npos) end = rawQuery.size();
    const std::string_view item = rawQuery.substr(start, end - start);
    if (!item.empty()) {
      const size_t eq = item.find('=');
      const std::string_view name = item.substr(0, eq);
      const std::string_view value = eq == std::string_view::npos ? "" : item.substr(eq + 1);
      pairs.emplace_back(PercentEncode(PercentDecode(name)), PercentEncode(PercentDecode(value)));
    }
    start = end + 1;
  }
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    out += name + "=" + value;
  }
  return out;
}

// Leading and trailing blanks removed, inner runs of blanks made one space.
std::string trimAll(std::string_view value) {
  // pendingBlank is set only once something has been written, which drops leading blanks. A blank
  // run is emitted only before a later character, which drops trailing ones: " a \t b " gives "a
  // b".
  std::string out;
  bool pendingBlank = false;
  for (char c : value) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      pendingBlank = !out.empty();
      continue;
    }
    if (pendingBlank) out += ' ';
    pendingBlank = false;
    out += c;
  }
  return out;
}

void removeHeader(std::vector<http::Header>& headers, std::string_view name) {
  std::erase_if(headers, [&](const http::Header& h) { return sameName(h.name, name); });
}

}  // namespace

SigV4Signature SignV4(const SigV4Params& params, std::chrono::system_clock::time_point t,
                      std::string_view method, const http::Url& url, std::vector<http::Header>& headers,
                      std::string_view body) {
  const std::string date = amzDate(t);
  const std::string day = date.substr(0, 8);
  const std::string payloadHash = HexEncode(Sha256(body));

  // The old Authorization and X-Amz-Date are removed first, so a stale signature is not itself
  // signed and only one date header remains.
  removeHeader(headers, "Authorization");
  removeHeader(headers, "X-Amz-Date");
  headers.push_back({"X-Amz-Date", date});
  if (params.payloadHashHeader == PayloadHashHeader::kAdd) {
    removeHeader(headers, "X-Amz-Content-Sha256");
    headers.push_back({"X-Amz-Content-Sha256", payloadHash});
  }

  // Values of a repeated header join with "," in the order they were set.
  std::map<std::string, std::string> canonical;
  for (const auto& [name, value] : headers) {
    // Lower-casing merges "Foo" and "foo" into one entry, and the map sorts the names, which sets
    // the canonical header order.
    auto [it, fresh] = canonical.try_emplace(asciiLower(name), trimAll(value));
    if (!fresh) it->second += "," + trimAll(value);
  }
  // try_emplace keeps a Host header from the list; the URL's host is used only when there is none.
  canonical.try_emplace("host", url.HostPort());

  std::string canonicalHeaders;
  std::string signedHeaders;
  for (const auto& [name, value] : canonical) {
    canonicalHeaders += name + ":" + value + "\n";
    if (!signedHeaders.empty()) signedHeaders += ';';
    signedHeaders += name;
  }

  SigV4Signature out;
  // canonicalHeaders already ends in "\n", so the extra one leaves an empty line before the signed
  // header list. The last line is the body hash, whether or not it is also sent as a header.
  out.CanonicalRequest = std::string(method) + "\n" +
                         canonicalUri(url.path, params.pathNormalization) + "\n" +
                         canonicalQuery(url.query) + "\n" + canonicalHeaders + "\n" +
                         signedHeaders + "\n" + payloadHash;

  const std::string scope = day + "/" + params.Region + "/" + params.Service + "/aws4_request";
  out.StringToSign = std::string(kAlgorithm) + "\n" + date + "\n" + scope + "\n" +
                     HexEncode(Sha256(out.CanonicalRequest));

  // Each HMAC's output keys the next one: day, region, service, then the fixed "aws4_request".
  const std::string dateKey = HmacSha256("AWS4" + params.SecretAccessKey, day);
  const std::string regionKey = HmacSha256(dateKey, params.Region);
  const std::string serviceKey = HmacSha256(regionKey, params.Service);
  const std::string signingKey = HmacSha256(serviceKey, "aws4_request");
  out.Signature = HexEncode(HmacSha256(signingKey, out.StringToSign));

  out.Authorization = std::string(kAlgorithm) + " Credential=" + params.AccessKeyId + "/" + scope +
                      ", SignedHeaders=" + signedHeaders + ", Signature=" + out.Signature;
  headers.push_back({"Authorization", out.Authorization});
  return out;
}

}  // namespace tarvo::sdk
