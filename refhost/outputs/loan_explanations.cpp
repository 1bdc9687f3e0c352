#include "refhost/outputs/loan_explanations.h"

#include <utility>

#include "refhost/outputs/loans_to_look_at.h"
#include "refhost/text/minor_units.h"

namespace cuopr::refhost {

LoanExplanation explanation_of_loan(const Payroll& payroll, const Loan& loan, const LoanResult& result) {
  LoanExplanation e;
  e.employee = loan.employee;
  e.loan = loan.number;
  e.period = payroll.period.id;
  e.rows = result.rows;
  // The rows' payable amounts as the parent fills them for the outputs; a row that has none
  // stops the run before any explanation is written.
  e.decimals = payroll.money.decimals;
  for (auto& row : e.rows) row.payable = payable_minor_units(row.amount, *e.decimals).value_or(0);
  // What the looks read of the result, with the rows as paid; not its notes nor its trace.
  LoanResult paid;
  paid.rows = e.rows;
  paid.balance = result.balance;
  paid.salary_base = result.salary_base;
  e.look = look_sentences(look_at_loan(loan, payroll, paid), payroll.money);
  e.notes = result.notes;
  e.concept_names = &payroll.concept_names;
  e.unreadable_notes = result.unreadable_notes;
  return e;
}

std::string explanation_line(const LoanExplanation& explanation) { return explanation_json_text(explanation) + "\n"; }

}  // namespace cuopr::refhost
