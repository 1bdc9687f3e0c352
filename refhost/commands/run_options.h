// The options of every command that runs the loans of a period (liquidate, report, and those
// to come), added once here so that each reads and checks them alike.
#pragma once

#include <CLI/CLI.hpp>
#include <chrono>
#include <string>

#include "refhost/terminal/stop_prompt.h"

namespace cuopr::refhost {

// Where the command keeps what the options give.
struct RunOptionFields {
  std::string& db;
  std::string& period;
  unsigned& jobs;
  SqlErrorAnswer& on_sql_error;
  std::string& module;
  std::chrono::milliseconds& lock_wait;
};

// How the command's help says what its period and its workers are.
struct RunOptionHelp {
  std::string period;
  std::string jobs;
};

// --db, --period, --jobs, --on-sql-error, --module, --lock-wait.
void add_run_options(CLI::App& cmd, const RunOptionFields& fields, const RunOptionHelp& help);

}  // namespace cuopr::refhost
