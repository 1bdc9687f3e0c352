/*
 * Builds the text of the rows in memory, as CSV or JSON. The constructor writes the header line or
 * the opening bracket, row() appends one row, and finish() closes the array and moves the text
 * out, so it has to be the last call.
 */
#include "refhost/liquidation/row_output.h"

#include <charconv>
#include <cmath>

#include "refhost/case_file.h"

namespace cuopr::refhost {

std::string csv_field(std::string_view text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

std::string shortest_amount(double amount) {
  // Gives one spelling for NaN, as to_chars may put a minus sign before it.
  if (std::isnan(amount)) return "nan";
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, amount);
  return std::string(buffer, ec == std::errc{} ? end : buffer);
}

RowOutput::RowOutput(RowFormat format) : format_(format) {
  if (format_ == RowFormat::csv)
    text_.append("employee,loan,concept,amount\n");
  else
    text_.append("[\n");
}

void RowOutput::row(const Loan& loan, std::string_view concept_code, double amount) {
  if (format_ == RowFormat::csv) {
    text_ += csv_field(loan.employee);
    text_ += ',';
    text_ += csv_field(loan.number);
    text_ += ',';
    text_ += csv_field(concept_code);
    text_ += ',';
    text_ += shortest_amount(amount);
    text_ += '\n';
    return;
  }
  nlohmann::ordered_json row;
  row["employee"] = loan.employee;
  row["loan"] = loan.number;
  row["concept"] = std::string(concept_code);
  row["amount"] = amount_json(amount);
  // The comma goes before a row, not after it, so the last row has none.
  if (!first_) text_ += ",\n";
  text_ += dump_json(row, -1);
  first_ = false;
}

std::string RowOutput::finish() {
  // Without rows the array is an opening and a closing bracket on two lines.
  if (format_ == RowFormat::json) text_ += first_ ? "]\n" : "\n]\n";
  return std::move(text_);
}

}  // namespace cuopr::refhost
