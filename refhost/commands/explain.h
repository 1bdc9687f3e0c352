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
// Who reads it: the developer (every value and rule, by field name) or the employee (plain words).
enum class ExplanationReader { developer, employee };

struct ExplainOptions {
  std::string location;  // the database: an SQLite file, or a postgresql:// URI
  std::string period;
  std::string employee;
  std::optional<std::string> loan;  // none: every loan of the employee
  ExplanationFormat format = ExplanationFormat::text;
  ExplanationReader reader = ExplanationReader::developer;
  SqlErrorAnswer on_sql_error = SqlErrorAnswer::end;
  std::string module_path;  // empty: next to the program
};

// Messages go to standard error; the exit status (exit_status.h).
int explain(const ExplainOptions& options);

}  // namespace cuopr::refhost
