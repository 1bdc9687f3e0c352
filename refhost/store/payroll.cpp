/*
 * Names a loan for messages by its employee and number, each quoted as SQL text.
 */
#include "refhost/store/payroll.h"

#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {

std::string loan_name(const Loan& loan) {
  return "EMPLEADO " + sql_quoted(loan.employee) + ", N_PRESTAMO " + sql_quoted(loan.number);
}

}  // namespace cuopr::refhost
