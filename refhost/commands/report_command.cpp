// cuopr-host report: writes the report of a committed period as one self-contained HTML page
// (and companion pages for a large payroll), each loan explained by running the module again
// on today's data without committing.
#include <chrono>
#include <cstdint>
#include <memory>

#include "refhost/commands/commands.h"
#include "refhost/commands/option_checks.h"
#include "refhost/commands/report.h"

namespace cuopr::refhost {

void add_report_command(CLI::App& app, int& status) {
  auto o = std::make_shared<PeriodReportOptions>();
  auto compare = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand("report", "Write the HTML report of a committed payroll period");
  cmd->add_option("--db", o->db_path, "The host's database: an SQLite file, or a postgresql:// URI")->required();
  cmd->add_option("--period", o->period, "The committed period (RESULTS.PERIODO)")->required();
  cmd->add_option("--out", o->out_path, "The report's file (companion pages go beside it)")->required();
  cmd->add_option("--compare", *compare, "Another committed period, whose totals stand beside this one's");
  cmd->add_option("--jobs", o->jobs, "Worker processes that run the loans again to explain them")
      ->check(decimal_in(1, 256))
      ->default_str("1");
  add_choice(cmd, "--on-sql-error", o->on_sql_error, {{"end", SqlErrorAnswer::end}, {"go-on", SqlErrorAnswer::go_on}},
             "The answer at a stop prompt when there is no terminal to ask: end or go-on")
      ->default_str("end");
  cmd->add_option("--module", o->module_path, "The module's shared library (default: beside libcuoprhost.so)");
  auto lock_wait = std::make_shared<std::uint64_t>(10);
  cmd->add_option("--lock-wait", *lock_wait,
                  "Seconds to wait for a lock that another connection holds on the database, at most")
      ->check(decimal_in(0, 86400))
      ->default_str("10");
  cmd->callback([o, compare, lock_wait, cmd, &status] {
    if (cmd->count("--compare") > 0) o->compare = *compare;
    o->lock_wait = std::chrono::seconds(*lock_wait);
    status = write_period_report(*o);
  });
}

}  // namespace cuopr::refhost
