// cuopr-host export: its options.
#include <memory>

#include "refhost/commands/commands.h"
#include "refhost/commands/export.h"
#include "refhost/commands/option_checks.h"

namespace cuopr::refhost {

void add_export_command(CLI::App& app, int& status) {
  // Shared with the callback, which runs after this function has returned; the parser fills the
  // fields by reference until then.
  auto o = std::make_shared<ExportOptions>();
  // Holds the text of --compare until the callback knows whether the option was given. Without it,
  // o->compare stays nullopt and no second period is read.
  auto compare = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "export", "Export a committed period for a spreadsheet: its rows, the totals by concept, the loans to look at");
  cmd->add_option("--db", o->location, "The host's database: an SQLite file, or a postgresql:// URI")->required();
  cmd->add_option("--period", o->period, "The committed period (RESULTS.PERIODO)")->required();
  add_choice(cmd, "--format", o->format, {{"csv", ExportFormat::csv}, {"xlsx", ExportFormat::xlsx}},
             "csv: one file of three tables; xlsx: a workbook of three sheets")
      ->default_str("csv");
  cmd->add_option("--compare", *compare, "Another committed period, whose totals stand beside this one's");
  cmd->add_option("--out", o->out_path, "The file to write")->required();
  cmd->callback([o, compare, cmd, &status] {
    if (cmd->count("--compare") > 0) o->compare = *compare;
    // The export runs while the command line is being parsed, and its result reaches the caller
    // only through this reference.
    status = export_period(*o);
  });
}

}  // namespace cuopr::refhost
