// The liquidation's rows as text: CSV (employee,loan,concept,amount, with a header line) or
// JSON (an array of row objects, one per line). Amounts are written in the shortest form that
// reads back to the same double.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "refhost/liquidation/loan_runner.h"
#include "refhost/liquidation/payroll.h"

namespace cuopr::refhost {

enum class RowFormat { csv, json };

// The whole text of the loans' rows, in loan order; `parts` threads write its pieces side by
// side, which changes nothing of the text.
std::string rows_text(RowFormat format, const Payroll& payroll, const std::vector<LoanResult>& results, unsigned parts);

// A CSV field, quoted when it holds a comma, a quote, a line break or blanks at either end.
std::string csv_field(std::string_view text);
// The shortest text that reads back to the same double ("inf", "-inf", "nan" where not finite).
std::string shortest_amount(double amount);

}  // namespace cuopr::refhost
