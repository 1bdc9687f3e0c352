// An employee's statement of a committed period: one page (HTML, self-contained like the
// report's) or plain text, in plain words and in the currency's payable amounts: each loan's
// deductions as RESULTS holds them, why each is what it is, the balance before and after the
// period and the next installment if nothing changes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "refhost/explain/employee_words.h"
#include "refhost/store/run_record.h"

namespace cuopr::refhost {

struct StatementLoan {
  std::string number;  // N_PRESTAMO, as stored
  EmployeeLoan words;
  bool committed = false;      // RESULTS holds rows of it
  bool in_loan_data = true;    // MSP holds it today
  bool differs_today = false;  // the module on today's data gives other amounts
  bool explained = false;      // a call of the module gave its reasons
};

struct StatementFacts {
  PeriodHeading period;
  bool period_in_cpr = true;
  std::string employee;
  int decimals = 2;
  std::optional<RunRecord> last_commit;  // none: no record of the commit is kept
  std::vector<StatementLoan> loans;      // in the order of the loan numbers' bytes
  std::vector<std::string> notes;        // what the statement could not tell, plain words
};

std::string statement_html(const StatementFacts& facts);
std::string statement_text(const StatementFacts& facts);

}  // namespace cuopr::refhost
