#include "refhost/outputs/loan_explanations.h"

#include <utility>

namespace cuopr::refhost {

LoanExplanation explanation_of_loan(const std::string& period, const Loan& loan, const LoanResult& result) {
  LoanExplanation e;
  e.employee = loan.employee;
  e.loan = loan.number;
  e.period = period;
  e.rows = result.rows;
  e.notes = result.notes;
  e.unreadable_notes = result.unreadable_notes;
  return e;
}

LoanExplanation explanation_of_loan(const std::string& period, const Loan& loan, LoanResult&& result) {
  LoanExplanation e;
  e.employee = loan.employee;
  e.loan = loan.number;
  e.period = period;
  e.rows = result.rows;
  e.notes = std::move(result.notes);
  result.notes.clear();
  e.unreadable_notes = result.unreadable_notes;
  return e;
}

std::string explanation_line(const LoanExplanation& explanation) { return explanation_json_text(explanation) + "\n"; }

}  // namespace cuopr::refhost
