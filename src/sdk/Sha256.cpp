// SHA-256 and HMAC-SHA256 from nettle: a small library that needs no
// start-up work, where loading and initialising a general crypto library for
// the one signature of a call cost several times the rest of a dry run.
#include <nettle/hmac.h>
#include <nettle/sha2.h>

#include <string>
#include <string_view>

#include "sdk/Signature.h"

namespace tarvo::sdk {
namespace {

const uint8_t* bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

std::string Sha256(std::string_view data) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, data.size(), bytes(data));
  std::string digest(SHA256_DIGEST_SIZE, '\0');
  sha256_digest(&ctx, digest.size(), reinterpret_cast<uint8_t*>(digest.data()));
  return digest;
}

std::string HmacSha256(std::string_view key, std::string_view data) {
  hmac_sha256_ctx ctx;
  hmac_sha256_set_key(&ctx, key.size(), bytes(key));
  hmac_sha256_update(&ctx, data.size(), bytes(data));
  std::string digest(SHA256_DIGEST_SIZE, '\0');
  hmac_sha256_digest(&ctx, digest.size(), reinterpret_cast<uint8_t*>(digest.data()));
  return digest;
}

}  // namespace tarvo::sdk
