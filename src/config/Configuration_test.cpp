/*
 * Table-driven tests decode sample texts with NewConfigFromBytes and compare both the re-encoded
 * text and the fault, so each case checks decoding and encoding together. Further tests cover
 * escaping in encodeConfiguration, the first profile's defaults after decoding, and the
 * first-match rule of the profile list operations. The helpers file and profile build expected
 * text in the exact layout encodeConfiguration writes.
 */
#include "config/Configuration.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo::config {
namespace {

// The default profile as the file shows it, at the indentation of a list element.
const char* const kDefaultProfile =
    "\t\t{\n"
    "\t\t\t\"name\": \"default\",\n"
    "\t\t\t\"region\": \"default_region\",\n"
    "\t\t\t\"access_key_id\": \"\",\n"
    "\t\t\t\"access_key_secret\": \"\",\n"
    "\t\t\t\"language\": \"zh\",\n"
    "\t\t\t\"protocol\": \"https\"\n"
    "\t\t}";

// meta defaults to empty to match an empty MetaPath, which is still written as "meta_path": "".
std::string file(const std::string& current, const std::string& profiles, const std::string& meta = "") {
  return "{\n\t\"current\": \"" + current + "\",\n\t\"profiles\": " + profiles + ",\n\t\"meta_path\": \"" + meta +
         "\"\n}";
}

// Always writes these six keys in this order: the expected texts rely on them being written even
// when empty, as for profile("b", "", "", "", "", "").
std::string profile(const std::string& name, const std::string& region, const std::string& id,
                    const std::string& secret, const std::string& language, const std::string& protocol) {
  return "\t\t{\n\t\t\t\"name\": \"" + name + "\",\n\t\t\t\"region\": \"" + region +
         "\",\n\t\t\t\"access_key_id\": \"" + id + "\",\n\t\t\t\"access_key_secret\": \"" + secret +
         "\",\n\t\t\t\"language\": \"" + language + "\",\n\t\t\t\"protocol\": \"" + protocol + "\"\n\t\t}";
}

TEST(NewConfigFromBytes, DecodesOverTheDefaults) {
  struct Case {
    const char* name;
    std::string input;
    std::string written;
    const char* error;
  };
  // The encoding of an untouched NewConfiguration(): current "default" and the one default
  // profile.
  const std::string defaults = file("default", std::string("[\n") + kDefaultProfile + "\n\t]");
  // Each case gives the input, the text it must encode back to, and the expected fault or nullptr
  // for none; the cases with faults show that decoding goes on past a mismatch and keeps the
  // defaults where the value was of the wrong kind.
  const Case cases[] = {
      {"empty object keeps every default", "{}", defaults, nullptr},
      {"top-level null decodes nothing", "null", defaults, nullptr},
      {"first profile over the default, later ones from empty",
       R"({"current":"b","profiles":[{"name":"a"},{"name":"b","region":"r"}]})",
       file("b", "[\n" + profile("a", "default_region", "", "", "zh", "https") + ",\n" +
                     profile("b", "r", "", "", "", "") + "\n\t]"),
       nullptr},
      {"underscore key is ignored", R"({"profiles":[{"name":"x","_":"table"}]})",
       file("default", "[\n" + profile("x", "default_region", "", "", "zh", "https") + "\n\t]"), nullptr},
      {"profiles null is written back as null", R"({"profiles":null})", file("default", "null"), nullptr},
      {"profiles empty is written back as []", R"({"profiles":[]})", file("default", "[]"), nullptr},
      {"null leaves a string field alone", R"({"current":null,"meta_path":"m"})",
       file("default", std::string("[\n") + kDefaultProfile + "\n\t]", "m"), nullptr},
      {"keys match without regard to case, the later one wins", R"({"current":"a","CURRENT":"b","Meta_Path":"m"})",
       file("b", std::string("[\n") + kDefaultProfile + "\n\t]", "m"), nullptr},
      {"kelvin sign and long s fold onto k and s",
       "{\"profiles\":[{\"access_\xE2\x84\xAA" "ey_id\":\"K\",\"acce\xC5\xBF\xC5\xBF_key_secret\":\"S\"}]}",
       file("default", "[\n" + profile("default", "default_region", "K", "S", "zh", "https") + "\n\t]"), nullptr},
      {"unknown keys are ignored", R"({"x":{"current":"no"},"profiles":[{"mode":"AK"}]})", defaults, nullptr},
      {"a wrong-typed value does not stop the decode, the first error is returned",
       R"({"current":1,"profiles":[{"name":"a","region":true}],"meta_path":"m"})",
       file("default", "[\n" + profile("a", "default_region", "", "", "zh", "https") + "\n\t]", "m"),
       "json: cannot unmarshal number into field current of type string"},
      {"a profile that is not an object keeps its slot",
       R"({"profiles":["x",{"name":"b"}]})",
       file("default", std::string("[\n") + kDefaultProfile + ",\n" + profile("b", "", "", "", "", "") + "\n\t]"),
       "json: cannot unmarshal string into field profiles of type profile"},
      {"profiles of the wrong kind keep the default list", R"({"profiles":{"name":"a"},"current":"c"})",
       file("c", std::string("[\n") + kDefaultProfile + "\n\t]"),
       "json: cannot unmarshal object into field profiles of type list"},
      {"a top level that is not an object", "[1]", defaults,
       "json: cannot unmarshal array into configuration of type object"},
      {"text that is not JSON is rejected as a whole", R"({"current":"a",})", defaults,
       "invalid character '}' looking for beginning of object key string"},
      {"an empty file is not JSON", "", defaults, "unexpected end of JSON input"},
  };
  for (const Case& c : cases) {
    // Names the failing case in gtest's output.
    SCOPED_TRACE(c.name);
    Loaded r = NewConfigFromBytes(c.input);
    EXPECT_EQ(encodeConfiguration(r.configuration), c.written);
    if (c.error == nullptr) {
      // The streamed message is built only when the check fails, that is when a fault is present.
      EXPECT_FALSE(r.fault.has_value()) << *r.fault;
    } else {
      // value_or turns a missing fault into a visible mismatch instead of an exception.
      EXPECT_EQ(r.fault.value_or("<none>"), c.error);
    }
  }
}

// The first element reuses the default profile and keeps its "json", the second starts empty; Mode
// stays empty because NewProfile never sets it.
TEST(NewConfigFromBytes, OutputFormatSurvivesOnlyOnTheFirstProfile) {
  Loaded r = NewConfigFromBytes(R"({"profiles":[{"name":"a"},{"name":"b"}]})");
  ASSERT_EQ(r.configuration.Profiles.size(), 2u);
  EXPECT_EQ(r.configuration.Profiles[0].OutputFormat, "json");
  EXPECT_EQ(r.configuration.Profiles[1].OutputFormat, "");
  EXPECT_EQ(r.configuration.Profiles[0].Mode, "");
}

TEST(EncodeConfiguration, EscapesLikeTheFile) {
  Configuration c;
  c.CurrentProfile = "<a&b>";
  c.MetaPath = std::string("\xE2\x80\xA8\xE2\x80\xA9 \x01\x7f/\"\\\t") + "\xE4\xB8";
  // With profilesNull false the empty list is written as [], not null.
  c.profilesNull = false;
  EXPECT_EQ(encodeConfiguration(c),
            "{\n\t\"current\": \"\\u003ca\\u0026b\\u003e\",\n\t\"profiles\": [],\n"
            "\t\"meta_path\": \"\\u2028\\u2029 \\u0001\x7f/\\\"\\\\\\t\\ufffd\\ufffd\"\n}");
}

// Two profiles named "a" check that GetProfile and PutProfile touch only the first, and that
// NewProfile appends only for a new name, with the defaults.
TEST(Configuration, ProfileListOperationsUseTheFirstMatch) {
  Configuration c;
  c.Profiles = {NewProfile("a"), NewProfile("a"), NewProfile("b")};
  c.Profiles[0].RegionId = "first";
  EXPECT_EQ(c.GetProfile("a").first.RegionId, "first");
  auto [missing, found] = c.GetProfile("z");
  EXPECT_FALSE(found);
  EXPECT_EQ(missing.Name, "z");
  EXPECT_EQ(missing.RegionId, "");

  Profile p = NewProfile("a");
  p.RegionId = "put";
  c.PutProfile(p);
  EXPECT_EQ(c.Profiles[0].RegionId, "put");
  EXPECT_EQ(c.Profiles[1].RegionId, "default_region");

  EXPECT_EQ(c.NewProfile("b").Name, "b");
  EXPECT_EQ(c.Profiles.size(), 3u);
  c.NewProfile("c");
  ASSERT_EQ(c.Profiles.size(), 4u);
  EXPECT_EQ(c.Profiles[3].Protocol, "https");
}

}  // namespace
}  // namespace tarvo::config
