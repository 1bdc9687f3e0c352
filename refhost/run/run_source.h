// What a run reads: the store at its location, the period, whose loans, and how it reads them.
// The command that runs (liquidate, explain, report) says it; the run knows no command.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace cuopr::refhost {

struct RunSource {
  std::string location;  // an SQLite database file, or a postgresql:// URI
  std::string period;
  std::optional<std::string> employee;         // none: every employee of the period's payroll
  std::optional<std::string> loan;             // only this loan of the employee, and only its data checked
  std::chrono::milliseconds lock_wait{10000};  // for a lock that another connection holds
  bool verify = false;                         // the engine's check of the database first
  bool commit = false;                         // read-write, and the tables that only commits write are checked too
  bool skip_invalid = false;                   // loans that a fault bars are left out, not the whole run
  unsigned jobs = 1;                           // readers of the data check side by side
};

}  // namespace cuopr::refhost
