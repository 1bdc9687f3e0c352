// A row whose amount is no finite number (an infinity, from inputs so large that the
// module's arithmetic overflows) is no deduction that can be posted. It is a fault of the run,
// named with the loan, the concept and the loan's inputs, and nothing of the run is written.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "refhost/outputs/run_summary.h"
#include "refhost/store/loan_result.h"
#include "refhost/store/payroll.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

struct NonFiniteRow {
  std::size_t loan = 0;
  std::string concept_code;
  double amount = 0.0;
};

// Fills each row's payable amount in minor units of `decimals` decimals, and adds each row that
// has none: no finite number, or one too large for a whole number of minor units.
void note_non_finite_rows(std::size_t loan, LoanResult& result, int decimals, std::vector<NonFiniteRow>& found);

// Each row with the amounts that the loan's call read, in loan order, on standard error; the
// salary base and the balance are asked of the store again.
void report_non_finite_rows(Store& store, const Payroll& payroll, std::vector<NonFiniteRow> rows);

// Rows that are each finite can add up to a total that is not (amounts near the largest
// double): such a total is no amount to record or show either, and a fault of the run in the
// same way. Says each concept whose total is none, with its number of rows, on standard error;
// whether there was one.
bool report_non_finite_totals(const RowTotals& totals);

}  // namespace cuopr::refhost
