#include "sdk/Signature.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Fatal.h"

namespace tarvo::sdk {
namespace {

constexpr const char* kLibCrypto = "libcrypto.so.3";

constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr char kHexLower[] = "0123456789abcdef";

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string PercentEncode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += "%20";
    } else {
      out += '%';
      out += kHexUpper[c >> 4];
      out += kHexUpper[c & 0xF];
    }
  }
  return out;
}

std::string GetStringToSign(const ParamMap& paramMap) {
  std::string out;
  for (const auto& [name, value] : paramMap) {
    if (!out.empty()) out += '&';
    out += PercentEncode(name);
    out += '=';
    out += PercentEncode(value);
  }
  return out;
}

std::string HexEncode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kHexLower[c >> 4];
    out += kHexLower[c & 0xF];
  }
  return out;
}

namespace {

// OpenSSL's libcrypto, loaded at the first digest: only calls sign, while
// help and completion, which run at every TAB press, must not pay for loading
// and relocating it.
struct Crypto {
  using Md = const void* (*)();
  using Hmac = unsigned char* (*)(const void* md, const void* key, int keyLen, const unsigned char* data,
                                  size_t len, unsigned char* out, unsigned int* outLen);
  using Digest = unsigned char* (*)(const unsigned char* data, size_t len, unsigned char* out);
  Md sha256 = nullptr;
  Hmac hmac = nullptr;
  Digest digest = nullptr;
};

const Crypto& crypto() {
  static const Crypto c = [] {
    void* lib = dlopen(kLibCrypto, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) FatalStop(std::string("load ") + kLibCrypto + ": " + dlerror());
    Crypto loaded;
    loaded.sha256 = reinterpret_cast<Crypto::Md>(dlsym(lib, "EVP_sha256"));
    loaded.hmac = reinterpret_cast<Crypto::Hmac>(dlsym(lib, "HMAC"));
    loaded.digest = reinterpret_cast<Crypto::Digest>(dlsym(lib, "SHA256"));
    if (!loaded.sha256 || !loaded.hmac || !loaded.digest) {
      FatalStop(std::string("load ") + kLibCrypto + ": missing SHA-256 or HMAC");
    }
    return loaded;
  }();
  return c;
}

constexpr size_t kDigestSize = 32;

}  // namespace

std::string Sha256(std::string_view data) {
  unsigned char out[kDigestSize];
  crypto().digest(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out);
  return std::string(reinterpret_cast<const char*>(out), kDigestSize);
}

std::string HmacSha256(std::string_view key, std::string_view data) {
  const Crypto& c = crypto();
  unsigned char out[kDigestSize];
  unsigned int len = 0;
  // HMAC never reads the key through a null pointer, even when it is empty.
  static const char kEmpty = 0;
  c.hmac(c.sha256(), key.empty() ? &kEmpty : key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &len);
  return std::string(reinterpret_cast<const char*>(out), len);
}

std::string Sign(std::string_view s, std::string_view secretKey) {
  return HexEncode(HmacSha256(secretKey, s));
}

std::string UtcTimestamp(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto seconds = floor<std::chrono::seconds>(t);
  const auto day = floor<days>(seconds);
  const year_month_day ymd{day};
  const hh_mm_ss hms{seconds - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

}  // namespace tarvo::sdk
