/*
 * Builds the `list` subcommand, which prints each profile of the loaded configuration as a column
 * table. A load fault is printed first as an error line, whether the load failed outright or
 * decoded the file only in part. Whatever configuration did load is still listed, and the command
 * then ends with a reported error.
 */
#include "cli/ColumnWriter.h"
#include "cli/Context.h"
#include "cli/Output.h"
#include "config/Configuration.h"
#include "config/Configure.h"

namespace tarvo::config {

cli::CommandPtr NewConfigureListCommand(const World& world) {
  auto cmd = std::make_shared<cli::Command>();
  cmd->Name = "list";
  cmd->Short = i18n::T("list all config profile", "列出所有配置集");
  cmd->Usage = "list";
  cmd->Run = [&world](cli::Context& ctx, const cli::Args&) { return doConfigureList(world, ctx.Writer()); };
  return cmd;
}

Status doConfigureList(const World& world, std::ostream& w) {
  const Result<Loaded> loaded = loadConfiguration(world);
  // A failed load and a load that succeeded with a fault both yield this one optional message.
  const std::optional<std::string> fault = loaded.ok() ? loaded->fault : loaded.error().text;
  if (fault) cli::Error(w, "ERROR: load configure failed: " + *fault + "\n");
  // A file that did not decode cleanly is still listed as far as it goes.
  if (loaded.ok()) {
    const Configuration& cfg = loaded->configuration;
    cli::ColumnWriter table(w);
    table.Write("Profile\t| Credential \t|  Region\t| Language\n");
    table.Write("---------\t| ------------------\t| ----------------\t| --------\n");
    for (const Profile& p : cfg.Profiles) {
      std::string name = p.Name;
      // The current profile is marked by appending " *" to its name in the first column.
      if (p.Name == cfg.CurrentProfile) name += " *";
      const std::string mode = p.Mode.empty() ? "AK" : p.Mode;
      // An empty Mode shows as AK. GuxTolmRole shows its role name, and every other mode shows the
      // last three bytes of AccessKeyId, so AKID1234567890 gives AK:***890.
      const std::string credential =
          mode == "GuxTolmRole" ? mode + ":" + p.GuxTolmRole : mode + ":***" + GetLastChars(p.AccessKeyId, 3);
      table.Write(name + "\t| " + credential + "\t| " + p.RegionId + "\t| " + p.Language + "\n");
    }
    table.Flush();
  }
  // The table is printed even on a fault, but the exit status still reports it.
  if (fault) return Error::Reported();
  return Success();
}

}  // namespace tarvo::config
