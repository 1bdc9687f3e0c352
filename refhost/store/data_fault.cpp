/*
 * Words the faults found in stored or imported data and tests single values against the fields
 * they fill. The *_problem functions return what is wrong, or nothing for a value that fits; the
 * no_such_* functions build whole faults for missing rows, and describe() makes one line of a
 * fault. Bad data is handed back as a value, not thrown, and no state is kept between calls.
 */
#include "refhost/store/data_fault.h"

#include <cmath>
#include <limits>

#include "refhost/session/date_text.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {

// The period is both the row's key and the value not found. The whole run is barred, so the list
// of loans stays empty.
DataFault no_such_period(const std::string& period) {
  return {"CPR", "PERIODO " + sql_quoted(period), "PERIODO", sql_quoted(period), "no such period", true, {}};
}

DataFault no_such_payroll_type(const std::string& period, const std::string& payroll_type) {
  return {"CPR", "PERIODO " + sql_quoted(period), "TNM", sql_quoted(payroll_type), "no such payroll type in TNM", true,
          {}};
}

// Bars just the loan given, by its index; the run can go on without it.
DataFault no_such_concept_set(const std::string& loan_name, std::size_t loan, const std::string& concept_set) {
  return {"MSP", loan_name, "CMP", sql_quoted(concept_set), "no such concept set in CMP", false, {loan}};
}

std::string rows_with_one_key(std::size_t rows) { return std::to_string(rows) + " rows with the same key"; }

std::string longer_than_its_field(std::size_t bytes, std::uint32_t width) {
  return "text of " + std::to_string(bytes) + " bytes is longer than its field (at most " + std::to_string(width - 1) +
         ")";
}

std::optional<std::string> text_problem(std::string_view text, std::uint32_t width) {
  // The width counts the closing NUL: a width of 21 takes 20 bytes and refuses 21.
  if (width > 0 && text.size() > width - 1) return longer_than_its_field(text.size(), width);
  // The field is a NUL text: a NUL inside would cut the value short without a word.
  if (text.find('\0') != std::string_view::npos) return "text holds a NUL character";
  return std::nullopt;
}

std::optional<std::string> amount_problem(double value) {
  if (std::isfinite(value)) return std::nullopt;
  return "amount is not a finite number";
}

std::optional<std::string> whole_problem(std::int64_t value) {
  // 2147483647 passes, 2147483648 does not.
  if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return "whole number beyond the LONG range";
}

std::optional<std::string> date_text_problem(std::string_view text, DateBytes& out) {
  // Zeroed here and again on each failing path, so that a refused text leaves nothing of the
  // parser's in `out`.
  out = {0, 0, 0, 0};
  if (text.empty()) return std::nullopt;
  switch (parse_date_text(text, out)) {
    case DateTextResult::valid: return std::nullopt;
    case DateTextResult::malformed: out = {0, 0, 0, 0}; return "not a date of the form 'YYYY-MM-DD'";
    case DateTextResult::no_such_date: out = {0, 0, 0, 0}; return "no valid date";
  }
  out = {0, 0, 0, 0};
  return "no valid date";
}

std::string describe(const DataFault& f) {
  return f.table + " (" + f.key + ") " + f.column + " = " + f.value + ": " + f.problem;
}

}  // namespace cuopr::refhost
