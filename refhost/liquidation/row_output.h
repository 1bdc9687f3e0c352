// The liquidation's rows as text: CSV (employee,loan,concept,amount, with a header line) or
// JSON (an array of row objects, one per line). Amounts are written in the shortest form that
// reads back to the same double.
#pragma once

#include <string>
#include <string_view>

#include "refhost/liquidation/payroll.h"

namespace cuopr::refhost {

enum class RowFormat { csv, json };

class RowOutput {
public:
  explicit RowOutput(RowFormat format);
  void row(const Loan& loan, std::string_view concept_code, double amount);
  // The text so far, closed (the JSON array ends); call once.
  std::string finish();

private:
  RowFormat format_;
  std::string text_;
  bool first_ = true;
};

// A CSV field, quoted when it holds a comma, a quote, a line break or blanks at either end.
std::string csv_field(std::string_view text);
// The shortest text that reads back to the same double ("inf", "-inf", "nan" where not finite).
std::string shortest_amount(double amount);

}  // namespace cuopr::refhost
