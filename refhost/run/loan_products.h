// What a worker makes of a loan besides its rows, from its result and the notes that the run
// kept: a loan's explanation, its explanation for a report, ... The command that runs hands in
// the products it wants; each makes one text of each loan, which the run carries beside the
// loan's result (LoanResult::products, in the order handed in) for the command to read back.
#pragma once

#include <functional>
#include <string>

#include "refhost/store/loan_result.h"
#include "refhost/store/payroll.h"

namespace cuopr::refhost {

// Of the loan of the period (CPR.PERIODO), in the worker.
using LoanProduct = std::function<std::string(const std::string& period, const Loan& loan, const LoanResult& result)>;

}  // namespace cuopr::refhost
