// cuopr-host statement: its options.
#include <memory>

#include "refhost/commands/commands.h"
#include "refhost/commands/option_checks.h"
#include "refhost/commands/statement.h"

namespace cuopr::refhost {

// Binds the statement command's options to one StatementOptions and leaves the outcome of
// write_statement() in status. Parsing happens after this function has returned, so the callback
// shares ownership of the options, while status is held by reference and must outlive the parse.
// The default shown for --format is only help text and has to match the field's initial value.
void add_statement_command(CLI::App& app, int& status) {
  auto o = std::make_shared<StatementOptions>();
  CLI::App* cmd =
      app.add_subcommand("statement", "Write an employee's statement of the loan deductions of a committed period");
  cmd->add_option("--db", o->location, "The host's database: an SQLite file, or a postgresql:// URI")->required();
  cmd->add_option("--period", o->period, "The committed period (RESULTS.PERIODO)")->required();
  cmd->add_option("--employee", o->employee, "The employee (EMPLEADO)")->required();
  add_choice(cmd, "--format", o->format, {{"html", StatementFormat::html}, {"text", StatementFormat::text}},
             "text, or html: one self-contained page")
      ->default_str("text");
  cmd->add_option("--module", o->module_path, "The module's shared library (default: beside libcuoprhost.so)");
  cmd->callback([o, &status] { status = write_statement(*o); });
}

}  // namespace cuopr::refhost
