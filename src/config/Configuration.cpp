/*
 * Builds the default configuration and profiles, finds and stores profiles by name, decodes the
 * file's JSON over the defaults and encodes a configuration back to tab-indented text.
 * NewConfigFromBytes parses the text, then a decoder walks the top object, the profile list and
 * each profile, matching keys loosely and keeping only the first kind mismatch while it goes on
 * decoding. Profile members are reached through kProfileFields, whose member pointers, keys and
 * optional and implied values steer both decoding and encodeProfile. profilesNull is shared state:
 * decoding and the list operations set it, and encodeConfiguration reads it to write an empty list
 * as null or [].
 */
#include "config/Configuration.h"

#include "base/Strings.h"
#include "json/Json.h"

namespace tarvo::config {

Profile NewProfile(const std::string& name) {
  Profile p;
  p.Name = name;
  p.RegionId = "default_region";
  p.Language = "zh";
  p.Protocol = "https";
  p.OutputFormat = "json";
  return p;
}

Configuration NewConfiguration() {
  Configuration c;
  c.CurrentProfile = "default";
  c.Profiles.push_back(NewProfile("default"));
  c.profilesNull = false;
  return c;
}

// A linear scan, so of duplicate names only the first is ever returned. A missing profile has only
// Name set and no defaults, so callers must check the bool.
std::pair<Profile, bool> Configuration::GetProfile(const std::string& name) const {
  for (const auto& p : Profiles) {
    if (p.Name == name) return {p, true};
  }
  Profile missing;
  missing.Name = name;
  return {missing, false};
}

// Only the first profile of that name is replaced; later duplicates stay as they are.
void Configuration::PutProfile(const Profile& profile) {
  for (auto& p : Profiles) {
    if (p.Name == profile.Name) {
      p = profile;
      return;
    }
  }
  Profiles.push_back(profile);
  profilesNull = false;
}

// Returns a copy, so changing the result does not change the stored profile. An existing profile
// comes back as stored, not reset to the defaults; config:: reaches the free function this member
// hides.
Profile Configuration::NewProfile(const std::string& name) {
  auto [existing, found] = GetProfile(name);
  if (found) return existing;
  Profile p = config::NewProfile(name);
  Profiles.push_back(p);
  profilesNull = false;
  return p;
}

namespace {

// Member names match a field exactly or without regard to case. The fields
// are ASCII, and besides A-Z only the Kelvin sign and the long s fold onto
// an ASCII letter (k and s).
bool keyMatches(std::string_view key, std::string_view field) {
  // The key is compared in code points, so a two- or three-byte folding character counts as one
  // letter: "access_" + Kelvin sign + "ey_id" has 13 code points, like "access_key_id". Only the
  // key is folded, so field must be lower case.
  std::u32string cps = DecodeUtf8(key);
  if (cps.size() != field.size()) return false;
  for (size_t i = 0; i < cps.size(); ++i) {
    char32_t c = cps[i];
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c == 0x212A) c = 'k';
    if (c == 0x017F) c = 's';
    if (c != static_cast<unsigned char>(field[i])) return false;
  }
  return true;
}

// The return after the switch covers a kind value outside the listed ones.
const char* kindName(const json::Value& v) {
  switch (v.kind()) {
    case json::Value::Kind::kNull:
      return "null";
    case json::Value::Kind::kBool:
      return "bool";
    case json::Value::Kind::kNumber:
      return "number";
    case json::Value::Kind::kString:
      return "string";
    case json::Value::Kind::kArray:
      return "array";
    case json::Value::Kind::kObject:
      return "object";
  }
  return "value";
}

// Decoding goes on after a value of the wrong kind; the first such fault is
// the one reported.
class decoder {
 public:
  // Later mismatches are ignored once error_ is set, e.g. "json: cannot unmarshal number into
  // field current of type string".
  void mismatch(const json::Value& v, const std::string& where, const char* type) {
    if (!error_) error_ = std::string("json: cannot unmarshal ") + kindName(v) + " into " + where + " of type " + type;
  }

  // null leaves the field as it was.
  void decodeString(const json::Value& v, std::string& field, const std::string& where) {
    if (v.IsNull()) return;
    if (v.kind() != json::Value::Kind::kString) {
      mismatch(v, "field " + where, "string");
      return;
    }
    field = v.AsString();
  }

  // Each member goes to the first field whose key matches; fields with an empty key are never read
  // from the file, unknown keys are skipped, and a repeated key overwrites the earlier value.
  void decodeProfile(const json::Value& v, Profile& p) {
    if (v.IsNull()) return;
    if (v.kind() != json::Value::Kind::kObject) {
      mismatch(v, "field profiles", "profile");
      return;
    }
    for (const auto& [key, value] : v.Members()) {
      for (const ProfileField& f : kProfileFields) {
        if (!f.key.empty() && keyMatches(key, f.key)) {
          decodeString(value, p.*f.member, "profiles." + std::string(f.key));
          break;
        }
      }
    }
  }

  // Elements reuse the profiles already in the list (the first one is the
  // default profile); elements past them start empty.
  void decodeProfiles(const json::Value& v, Configuration& c) {
    // Clearing and marking the list lets encodeConfiguration write null back instead of [].
    if (v.IsNull()) {
      c.Profiles.clear();
      c.profilesNull = true;
      return;
    }
    if (v.kind() != json::Value::Kind::kArray) {
      mismatch(v, "field profiles", "list");
      return;
    }
    const auto& items = v.Items();
    // resize keeps the profiles already present: over NewConfiguration, two items give the default
    // profile (overwritten by the first item) and one default-constructed profile whose strings
    // are all empty.
    c.Profiles.resize(items.size());
    c.profilesNull = false;
    for (size_t i = 0; i < items.size(); ++i) decodeProfile(items[i], c.Profiles[i]);
  }

  // Keys are checked in order, so a later duplicate such as "CURRENT" after "current" wins; a
  // top-level null keeps every default.
  void decodeConfiguration(const json::Value& v, Configuration& c) {
    if (v.IsNull()) return;
    if (v.kind() != json::Value::Kind::kObject) {
      mismatch(v, "configuration", "object");
      return;
    }
    for (const auto& [key, value] : v.Members()) {
      if (keyMatches(key, "current")) {
        decodeString(value, c.CurrentProfile, "current");
      } else if (keyMatches(key, "profiles")) {
        decodeProfiles(value, c);
      } else if (keyMatches(key, "meta_path")) {
        decodeString(value, c.MetaPath, "meta_path");
      }
    }
  }

  std::optional<std::string> error() const { return error_; }

 private:
  std::optional<std::string> error_;
};

// Whether another member follows in the same object.
enum class Then { kMore, kEnd };

void appendMember(std::string& out, std::string_view indent, std::string_view key, const std::string& value,
                  Then then) {
  out += indent;
  out += '"';
  out += key;
  out += "\": ";
  json::AppendQuoted(out, value, json::HtmlChars::kEscape);
  out += then == Then::kEnd ? "\n" : ",\n";
}

}  // namespace

// Starting from NewConfiguration keeps the defaults for every key the text lacks. Text that does
// not parse returns those defaults with the parser's message; a decode fault still returns what
// decoded.
Loaded NewConfigFromBytes(std::string_view bytes) {
  Loaded result{NewConfiguration(), std::nullopt};
  auto parsed = json::Parse(bytes);
  if (!parsed.ok()) {
    result.fault = parsed.error().text;
    return result;
  }
  decoder d;
  d.decodeConfiguration(parsed.value(), result.configuration);
  result.fault = d.error();
  return result;
}

// The first pass finds the last field that will be written, so its line ends without a comma. A
// field is written when it has a key and is either not optional or holds a non-empty value other
// than its implied one.
std::string encodeProfile(const Profile& p, std::string_view indent) {
  const std::string inner = std::string(indent) + "\t";
  std::string out = "{\n";
  const auto written = [&p](const ProfileField& f) {
    const std::string& value = p.*f.member;
    return !f.key.empty() && (!f.optional || (!value.empty() && value != f.implied));
  };
  std::string_view last;
  for (const ProfileField& f : kProfileFields) {
    if (written(f)) last = f.key;
  }
  for (const ProfileField& f : kProfileFields) {
    if (written(f)) appendMember(out, inner, f.key, p.*f.member, f.key == last ? Then::kEnd : Then::kMore);
  }
  out += indent;
  out += "}";
  return out;
}

// Keys always come in the order current, profiles, meta_path, each profile at two tabs with a
// comma after all but the last, and nothing follows the closing brace.
std::string encodeConfiguration(const Configuration& c) {
  std::string out = "{\n";
  appendMember(out, "\t", "current", c.CurrentProfile, Then::kMore);
  out += "\t\"profiles\": ";
  // profilesNull alone chooses between null and [] for an empty list.
  if (c.Profiles.empty()) {
    out += c.profilesNull ? "null" : "[]";
  } else {
    out += "[\n";
    for (size_t i = 0; i < c.Profiles.size(); ++i) {
      out += "\t\t";
      out += encodeProfile(c.Profiles[i], "\t\t");
      out += i + 1 < c.Profiles.size() ? ",\n" : "\n";
    }
    out += "\t]";
  }
  out += ",\n";
  appendMember(out, "\t", "meta_path", c.MetaPath, Then::kEnd);
  out += "}";
  return out;
}

}  // namespace tarvo::config
