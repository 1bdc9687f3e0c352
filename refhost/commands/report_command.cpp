// cuopr-host report: writes the report of a committed period as one self-contained HTML page
// (and companion pages for a large payroll), each loan explained by running the module again
// on today's data without committing.
#include <chrono>
#include <cstdint>
#include <memory>

#include "refhost/commands/commands.h"
#include "refhost/commands/option_checks.h"
#include "refhost/commands/report.h"
#include "refhost/commands/run_options.h"

namespace cuopr::refhost {

void add_report_command(CLI::App& app, int& status) {
  auto o = std::make_shared<PeriodReportOptions>();
  auto compare = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand("report", "Write the HTML report of a committed payroll period");
  add_run_options(*cmd, {o->location, o->period, o->jobs, o->on_sql_error, o->module_path, o->lock_wait},
                  {.period = "The committed period (RESULTS.PERIODO)",
                   .jobs = "Worker processes that run the loans again to explain them"});
  cmd->add_option("--out", o->out_path, "The report's file (companion pages go beside it)")->required();
  cmd->add_option("--compare", *compare, "Another committed period, whose totals stand beside this one's");
  cmd->callback([o, compare, cmd, &status] {
    if (cmd->count("--compare") > 0) o->compare = *compare;
    status = write_period_report(*o);
  });
}

}  // namespace cuopr::refhost
