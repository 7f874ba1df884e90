/*
 * Reads the credentials and settings files of the earlier tool into a Loaded configuration.
 * MigrateCredentials turns each prefixed section holding both keys into a profile with fixed
 * defaults. MigrateConfigure then copies regions onto profiles whose names match sections exactly.
 * A credentials failure becomes the fault, while a settings failure is ignored.
 */
#include "config/Legacy.h"

#include <sys/stat.h>

#include <cerrno>

#include "config/Ini.h"

namespace tarvo::config {

std::optional<Loaded> MigrateLegacyConfiguration(const World& world) {
  // The home directory comes through the hook, so the world passed in decides which directory is
  // searched.
  const std::string home = hookGetHomePath(GetHomePath)(world);
  const std::string path = home + "/.tarvocli/credentials";
  struct stat st;
  // Only ENOENT counts as "no legacy file". Any other stat failure falls through, and the load in
  // MigrateCredentials decides what happens.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
  Loaded migrated = MigrateCredentials(path);
  // A faulty credentials file returns without reading the settings file.
  if (migrated.fault) return migrated;
  (void)MigrateConfigure(home + "/.tarvocli/configure", migrated.configuration);
  return migrated;
}

Loaded MigrateCredentials(const std::string& path) {
  Loaded result;
  Configuration& c = result.configuration;
  auto ini = IniFile::Load(path);
  if (!ini.ok()) {
    result.fault = " parse failed: " + ini.error().text + "\n";
    return result;
  }
  for (const std::string& section : ini->SectionStrings()) {
    std::string name;
    // The implicit section holds keys written before any header and never becomes a profile.
    if (section == "DEFAULT") continue;
    if (section == "default") {
      name = "default";
      // Once a "default" section has been seen, the check below keeps CurrentProfile at "default".
      // Otherwise the last prefixed section in file order wins, and it is set even when that
      // section lacks the keys and is skipped.
      c.CurrentProfile = "default";
    } else {
      // Other sections are an eight-byte prefix and the profile name; a
      // shorter name holds no profile name at all.
      if (section.size() < 8) continue;
      name = section.substr(8);
      if (c.CurrentProfile != "default") c.CurrentProfile = name;
    }
    auto id = ini->Value(section, "tarvo_access_key_id");
    auto secret = ini->Value(section, "tarvo_access_key_secret");
    // A section missing either key yields no profile.
    if (!id || !secret) continue;
    Profile p;
    p.Name = name;
    p.AccessKeyId = *id;
    p.AccessKeySecret = *secret;
    // What `configure` would give a field left empty, so that the first
    // call after the migration can be made.
    p.Protocol = "https";
    p.Language = "zh";
    p.OutputFormat = "json";
    p.Mode = "AK";
    c.Profiles.push_back(std::move(p));
    // This is cleared only when at least one profile was added.
    c.profilesNull = false;
  }
  return result;
}

Status MigrateConfigure(const std::string& path, Configuration& configuration) {
  auto ini = IniFile::Load(path);
  if (!ini.ok()) return Error::Plain("parse failed: " + ini.error().text + "\n");
  for (const std::string& section : ini->SectionStrings()) {
    // Sections are matched to profile names as written, with no prefix stripped. profile is a copy
    // taken by the structured binding, so PutProfile is what stores the new region.
    auto [profile, found] = configuration.GetProfile(section);
    if (!found) continue;
    auto region = ini->Value(section, "region");
    if (!region) continue;
    profile.RegionId = *region;
    configuration.PutProfile(profile);
  }
  return Success();
}

}  // namespace tarvo::config
