// cuopr-host statement: the statement of one employee's loan deductions of a committed period,
// for the employee: the amounts that RESULTS holds, with the reasons from a run of the module
// on today's loan data (nothing is committed), as one HTML page or as text on standard output.
#pragma once

#include <string>

namespace cuopr::refhost {

enum class StatementFormat { html, text };

struct StatementOptions {
  std::string location;
  std::string period;
  std::string employee;
  StatementFormat format = StatementFormat::text;
  std::string module_path;  // empty: next to the program
};

// Messages go to standard error; the exit status (exit_status.h).
int write_statement(const StatementOptions& options);

}  // namespace cuopr::refhost
