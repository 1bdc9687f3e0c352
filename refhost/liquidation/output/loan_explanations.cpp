/*
 * Builds the explanation of one loan from its result and writes it as a single line of JSON.
 */
#include "refhost/liquidation/output/loan_explanations.h"

#include "refhost/text/json_text.h"

namespace cuopr::refhost {

LoanExplanation explanation_of_loan(const Payroll& payroll, std::size_t loan, LoanResult& result) {
  LoanExplanation e;
  e.employee = payroll.loans[loan].employee;
  e.loan = payroll.loans[loan].number;
  e.period = payroll.period.id;
  e.rows = result.rows;
  // The notes are moved and not copied, so the result has none afterwards; its rows are copied and
  // stay.
  e.notes = std::move(result.notes);
  e.unreadable_notes = result.unreadable_notes;
  result.notes.clear();
  return e;
}

std::string explanation_line(const LoanExplanation& explanation) {
  return dump_json(explanation_json(explanation), -1) + "\n";
}

}  // namespace cuopr::refhost
