// cuopr-host report: the report of a committed period, from its rows in RESULTS and the
// records of its commits, each loan explained by running the module again on today's data
// without committing anything. The page is written like a run's outputs: to a temporary file
// beside FILE, whole and synced, then renamed over it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "refhost/terminal/stop_prompt.h"

namespace cuopr::refhost {

struct PeriodReportOptions {
  std::string location;  // the database: an SQLite file, or a postgresql:// URI
  std::string period;
  std::string out_path;
  std::optional<std::string> compare;  // another period, whose totals stand beside these
  std::string module_path;             // empty: the default module
  unsigned jobs = 1;
  SqlErrorAnswer on_sql_error = SqlErrorAnswer::end;
  std::chrono::milliseconds lock_wait{10000};  // for a lock that another connection holds
};

// Messages go to standard error. Returns the exit status (exit_status.h).
int write_period_report(const PeriodReportOptions& options);

}  // namespace cuopr::refhost
