// The liquidation's rows as text: CSV (employee,loan,concept,amount, with a header line) or
// JSON (an array of row objects, one per line). Amounts are written in the shortest form that
// reads back to the same double.
#pragma once

#include <string>
#include <vector>

#include "refhost/store/loan_result.h"
#include "refhost/store/payroll.h"

namespace cuopr::refhost {

enum class RowFormat { csv, json };

// The whole text of the loans' rows, in loan order; `parts` threads write its pieces side by
// side, which changes nothing of the text.
std::string rows_text(RowFormat format, const Payroll& payroll, const std::vector<LoanResult>& results, unsigned parts);

}  // namespace cuopr::refhost
