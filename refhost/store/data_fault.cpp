#include "refhost/store/data_fault.h"

#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {

DataFault no_such_period(const std::string& period) {
  return {"CPR", "PERIODO " + sql_quoted(period), "PERIODO", sql_quoted(period), "no such period", true, {}};
}

DataFault no_such_payroll_type(const std::string& period, const std::string& payroll_type) {
  return {"CPR", "PERIODO " + sql_quoted(period), "TNM", sql_quoted(payroll_type), "no such payroll type in TNM", true,
          {}};
}

DataFault no_such_concept_set(const std::string& loan_name, std::size_t loan, const std::string& concept_set) {
  return {"MSP", loan_name, "CMP", sql_quoted(concept_set), "no such concept set in CMP", false, {loan}};
}

std::string rows_with_one_key(std::size_t rows) { return std::to_string(rows) + " rows with the same key"; }

std::string longer_than_its_field(std::size_t bytes, std::uint32_t width) {
  return "text of " + std::to_string(bytes) + " bytes is longer than its field (at most " + std::to_string(width - 1) +
         ")";
}

std::string describe(const DataFault& f) {
  return f.table + " (" + f.key + ") " + f.column + " = " + f.value + ": " + f.problem;
}

}  // namespace cuopr::refhost
