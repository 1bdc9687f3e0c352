/*
 * Builds the texts that messages use for a faulty value and for a loan, with strings quoted as SQL
 * literals.
 */
#include "refhost/liquidation/data_fault.h"

#include "refhost/liquidation/payroll.h"

namespace cuopr::refhost {

std::string sql_quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    // A quote inside the text is doubled: O'Neil becomes 'O''Neil'.
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  return out + "'";
}

std::string describe(const DataFault& f) {
  return f.table + " (" + f.key + ") " + f.column + " = " + f.value + ": " + f.problem;
}

std::string loan_name(const Loan& loan) {
  return "EMPLEADO " + sql_quoted(loan.employee) + ", N_PRESTAMO " + sql_quoted(loan.number);
}

}  // namespace cuopr::refhost
