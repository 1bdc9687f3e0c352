// The explanations of a run's loans, made from the notes that the run kept: one JSON object
// per loan, the form of `liquidate --explain FILE` and of `explain --format json`.
#pragma once

#include <cstddef>
#include <string>

#include "refhost/explain/loan_explanation.h"
#include "refhost/store/loan_result.h"
#include "refhost/store/payroll.h"

namespace cuopr::refhost {

// The explanation of the loan of the period (CPR.PERIODO) from its result.
LoanExplanation explanation_of_loan(const Payroll& payroll, const Loan& loan, const LoanResult& result);

// The explanation as one line of JSON, with its line break.
std::string explanation_line(const LoanExplanation& explanation);

}  // namespace cuopr::refhost
