// cuopr-host explain: explains one loan of a payroll period (or every loan of an employee):
// checks the loan's data as a liquidation does, runs the module for it with its notes kept,
// commits nothing, and writes each loan's explanation to standard output, as text for a
// person or as one JSON object per loan.
#pragma once

#include <optional>
#include <string>

#include "refhost/terminal/stop_prompt.h"

namespace cuopr::refhost {

enum class ExplanationFormat { text, json };

struct ExplainOptions {
  std::string db_path;
  std::string period;
  std::string employee;
  std::optional<std::string> loan;  // none: every loan of the employee
  ExplanationFormat format = ExplanationFormat::text;
  SqlErrorAnswer on_sql_error = SqlErrorAnswer::end;
  std::string module_path;  // empty: next to the program
};

enum class ExplainEnd {
  done,
  bad_data,   // the loan's data cannot be read, or a row is no finite number
  missing,    // no such database file, or no such loan
  no_module,  // the module cannot be loaded
  ended,      // the user ended the program at a stop prompt; nothing was written
  refused,    // the module refused the call; nothing was written
  locked,     // a lock on the database was waited on longer than allowed
  failed,     // the database, a worker or standard output failed
};

// Messages go to standard error.
ExplainEnd explain(const ExplainOptions& options);

}  // namespace cuopr::refhost
