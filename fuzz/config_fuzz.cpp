// Feeds config.json decoding arbitrary bytes and re-encodes what it yields.
// Decoding never fails to give a configuration; its encoding must decode
// without error to the same records (invalid bytes now U+FFFD), and the
// second encoding must be a fixed point.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/Strings.h"
#include "config/Configuration.h"

namespace {

using tarvo::config::Configuration;
using tarvo::config::Profile;

// What an invalid byte turns into once written and read back.
std::string readBack(std::string_view s) { return tarvo::EncodeUtf8(tarvo::DecodeUtf8(s)); }

bool sameAfterRoundTrip(const Profile& before, const Profile& after) {
  for (const tarvo::config::ProfileField& field : tarvo::config::kProfileFields) {
    if (!field.key.empty() && readBack(before.*field.member) != after.*field.member) return false;
  }
  return true;
}

bool sameAfterRoundTrip(const Configuration& before, const Configuration& after) {
  if (readBack(before.CurrentProfile) != after.CurrentProfile) return false;
  if (readBack(before.MetaPath) != after.MetaPath) return false;
  if (before.Profiles.size() != after.Profiles.size()) return false;
  if (before.Profiles.empty() && before.profilesNull != after.profilesNull) return false;
  for (size_t i = 0; i < before.Profiles.size(); ++i) {
    if (!sameAfterRoundTrip(before.Profiles[i], after.Profiles[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo::config;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Loaded first = NewConfigFromBytes(text);

  const std::string encoded = encodeConfiguration(first.configuration);
  for (char c : encoded) {
    // The file is shown to editors and pagers: no raw control byte but the
    // tab and line feed of the layout, and no raw <, > or &.
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t' && b != '\n') || c == '<' || c == '>' || c == '&') abort();
  }
  const Loaded second = NewConfigFromBytes(encoded);
  if (second.fault) abort();
  if (!sameAfterRoundTrip(first.configuration, second.configuration)) abort();

  const std::string again = encodeConfiguration(second.configuration);
  const Loaded third = NewConfigFromBytes(again);
  if (third.fault || encodeConfiguration(third.configuration) != again) abort();
  return 0;
}
