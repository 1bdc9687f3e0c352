// cuopr-host liquidate: liquidates a payroll period of the host's database (SQLite or
// PostgreSQL) through the module's export and writes its rows (CSV or JSON), its trace and,
// with --commit, the results table.
#include <chrono>
#include <cstdint>
#include <memory>

#include "refhost/commands/commands.h"
#include "refhost/commands/liquidate.h"
#include "refhost/commands/option_checks.h"
#include "refhost/commands/run_options.h"

namespace cuopr::refhost {
// Only declares the options; main parses afterwards, and CLI11 then writes each value into the
// fields bound here and runs the callback. The options therefore live in shared pointers that the
// callback holds: locals would be gone by the time parsing starts. status is held by reference, so
// it has to outlive the parse.
void add_liquidate_command(CLI::App& app, int& status) {
  auto o = std::make_shared<LiquidationOptions>();
  auto employee = std::make_shared<std::string>();
  CLI::App* cmd =
      app.add_subcommand("liquidate", "Liquidate a payroll period: call CUOPR@F for every loan of the database");
  add_run_options(*cmd, {o->location, o->period, o->jobs, o->on_sql_error, o->module_path, o->lock_wait},
                  {.period = "The payroll period (CPR.PERIODO)",
                   .jobs = "Worker processes, each taking runs of loans as it is free"});
  cmd->add_option("--employee", *employee, "Only this employee's loans (MSP.EMPLEADO)");
  // The default_str is help text alone; the format used when the option is left out is the
  // initializer in LiquidationOptions, so the two must change together.
  add_choice(cmd, "--format", o->format, {{"csv", RowFormat::csv}, {"json", RowFormat::json}},
             "Rows as csv (employee,loan,concept,amount) or json")
      ->default_str("csv");
  cmd->add_option("--out", o->out_path, "Write the rows to FILE (default: standard output)");
  cmd->add_option("--trace", o->trace_path, "Write the RRU trace to FILE, one 1500-byte record per line");
  cmd->add_option("--explain", o->explain_path,
                  "Write the explanation of every loan to FILE: one JSON object per line, in loan order");
  cmd->add_flag("--commit", o->commit,
                "Store the rows in RESULTS and write back MSP.F_Ult_Int / MSP.Per_I, in one transaction");
  cmd->add_option("--clipboard", o->clipboard_path, "Write the texts placed on the clipboard to FILE");
  cmd->add_option("--report", o->report_path,
                  "Write the run's report to FILE: one self-contained HTML page (and companion pages for a large "
                  "payroll)");
  cmd->add_flag("--skip-invalid", o->skip_invalid,
                "Leave out the loans with bad data instead of stopping (their stored results stay; status 6)");
  // needs looks its option up by name among those already added, so this has to stay after
  // --commit. Given without --commit, it is refused by the parser.
  cmd->add_flag("--allow-empty", o->allow_empty,
                "With --commit, commit also when there are no loans, which empties the period's results")
      ->needs("--commit");
  cmd->add_flag("--verify", o->verify,
                "Check the database before anything else: SQLite's integrity check of the file, amcheck's of a "
                "PostgreSQL database's indexes");
  cmd->callback([o, employee, cmd, &status] {
    // Counting tells an option left out from one given an empty value: the first leaves employee
    // unset, the second sets it to an empty text.
    if (cmd->count("--employee") > 0) o->employee = *employee;
    status = liquidate(*o);
  });
}

}  // namespace cuopr::refhost
