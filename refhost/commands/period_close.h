// cuopr-host close and reopen: the close of a committed period (its ledger moved on to the next
// period's start, every value it changed kept) and the reopen that puts those values back.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "refhost/store/period_close.h"
#include "refhost/terminal/stop_prompt.h"

namespace cuopr::refhost {

struct CloseOptions {
  std::string location;
  std::string period;
  unsigned jobs = 1;
  SqlErrorAnswer on_sql_error = SqlErrorAnswer::end;
  std::string module_path;
  std::chrono::milliseconds lock_wait{10000};
  CloseSteps steps;
  bool dry_run = false;
};

struct OpenOptions {
  std::string location;
  std::string period;
  std::chrono::milliseconds lock_wait{10000};
  std::string after;  // the period that it follows; empty: the dates and type given
  std::string first_day, last_day, payroll_type;
};

struct RunsOptions {
  std::string location;
  std::optional<std::string> period;
  std::chrono::milliseconds lock_wait{10000};
};

int close_period(const CloseOptions& options);
int list_runs(const RunsOptions& options);
int revert_run(const CloseOptions& options);
int open_period(const OpenOptions& options);
int reopen_period(const CloseOptions& options);

}  // namespace cuopr::refhost
