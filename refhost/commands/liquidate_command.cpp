// cuopr-host liquidate: liquidates a payroll period of an SQLite database through the
// module's export and writes its rows (CSV or JSON), its trace and, with --commit, the
// results table.
#include <chrono>
#include <cstdint>
#include <memory>

#include "refhost/commands/commands.h"
#include "refhost/commands/liquidate.h"
#include "refhost/commands/option_checks.h"

namespace cuopr::refhost {
namespace {

int exit_status(LiquidationEnd end) {
  switch (end) {
    case LiquidationEnd::done: return kExitOk;
    case LiquidationEnd::bad_data: return kExitBadInput;
    case LiquidationEnd::missing_file: return kExitUsage;
    case LiquidationEnd::no_module: return kExitModule;
    case LiquidationEnd::ended: return kExitEnded;
    case LiquidationEnd::failed: return kExitFailed;
    case LiquidationEnd::skipped: return kExitSkipped;
    case LiquidationEnd::empty: return kExitEmpty;
    case LiquidationEnd::refused: return kExitRefused;
    case LiquidationEnd::clashing_outputs: return kExitUsage;
    case LiquidationEnd::locked: return kExitLocked;
    case LiquidationEnd::changed: return kExitChanged;
    case LiquidationEnd::period_busy: return kExitPeriodBusy;
  }
  return kExitFailed;
}

}  // namespace

void add_liquidate_command(CLI::App& app, int& status) {
  auto o = std::make_shared<LiquidationOptions>();
  auto employee = std::make_shared<std::string>();
  auto lock_wait = std::make_shared<std::uint64_t>(10);
  CLI::App* cmd =
      app.add_subcommand("liquidate", "Liquidate a payroll period: call CUOPR@F for every loan of the database");
  cmd->add_option("--db", o->db_path, "The host's database: an SQLite file, or a postgresql:// URI")->required();
  cmd->add_option("--period", o->period, "The payroll period (CPR.PERIODO)")->required();
  cmd->add_option("--employee", *employee, "Only this employee's loans (MSP.EMPLEADO)");
  add_choice(cmd, "--format", o->format, {{"csv", RowFormat::csv}, {"json", RowFormat::json}},
             "Rows as csv (employee,loan,concept,amount) or json")
      ->default_str("csv");
  cmd->add_option("--out", o->out_path, "Write the rows to FILE (default: standard output)");
  cmd->add_option("--trace", o->trace_path, "Write the RRU trace to FILE, one 1500-byte record per line");
  cmd->add_option("--explain", o->explain_path,
                  "Write the explanation of every loan to FILE: one JSON object per line, in loan order");
  cmd->add_flag("--commit", o->commit,
                "Store the rows in RESULTS and write back MSP.F_Ult_Int / MSP.Per_I, in one transaction");
  cmd->add_option("--jobs", o->jobs, "Worker processes, each taking runs of loans as it is free")
      ->check(decimal_in(1, 256))
      ->default_str("1");
  add_choice(cmd, "--on-sql-error", o->on_sql_error, {{"end", SqlErrorAnswer::end}, {"go-on", SqlErrorAnswer::go_on}},
             "The answer at a stop prompt when there is no terminal to ask: end or go-on")
      ->default_str("end");
  cmd->add_option("--clipboard", o->clipboard_path, "Write the texts placed on the clipboard to FILE");
  cmd->add_option("--report", o->report_path,
                  "Write the run's report to FILE: one self-contained HTML page (and companion pages for a large "
                  "payroll)");
  cmd->add_flag("--skip-invalid", o->skip_invalid,
                "Leave out the loans with bad data instead of stopping (their stored results stay; status 6)");
  cmd->add_flag("--allow-empty", o->allow_empty,
                "With --commit, commit also when there are no loans, which empties the period's results")
      ->needs("--commit");
  cmd->add_option("--module", o->module_path, "The module's shared library (default: beside libcuoprhost.so)");
  cmd->add_flag("--verify", o->verify,
                "Check the database before anything else: SQLite's integrity check of the file, amcheck's of a "
                "PostgreSQL database's indexes");
  cmd->add_option("--lock-wait", *lock_wait,
                  "Seconds to wait for a lock that another connection holds on the database, at most")
      ->check(decimal_in(0, 86400))
      ->default_str("10");
  cmd->callback([o, employee, lock_wait, cmd, &status] {
    if (cmd->count("--employee") > 0) o->employee = *employee;
    o->lock_wait = std::chrono::seconds(*lock_wait);
    status = exit_status(liquidate(*o));
  });
}

}  // namespace cuopr::refhost
