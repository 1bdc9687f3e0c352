#include "refhost/liquidation/output/row_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <thread>

#include "refhost/text/json_text.h"

namespace cuopr::refhost {

namespace {

// A CSV field, quoted when it holds a comma, a quote, a line break or blanks at either end.
// The rows of a large payroll are a few million fields: each goes straight onto the text.
void append_csv_field(std::string& out, std::string_view text) {
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (const char c : text) quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
  if (!quote) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// The shortest text that reads back to the same double ("inf", "-inf", "nan" where not finite).
void append_amount(std::string& out, double amount) {
  if (std::isnan(amount)) {
    out.append("nan");
    return;
  }
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, amount);
  out.append(buffer, ec == std::errc{} ? end : buffer);
}

// The rows of loans [first, end), without the text's opening or closing; JSON rows are
// separated by ",\n".
std::string row_lines(RowFormat format, const Payroll& p, const std::vector<LoanResult>& results, std::size_t first,
                      std::size_t end) {
  std::string text;
  for (std::size_t i = first; i < end; ++i) {
    const Loan& loan = p.loans[i];
    for (const auto& row : results[i].rows) {
      if (format == RowFormat::csv) {
        append_csv_field(text, loan.employee);
        text += ',';
        append_csv_field(text, loan.number);
        text += ',';
        append_csv_field(text, row.concept_code);
        text += ',';
        append_amount(text, row.amount);
        text += '\n';
        continue;
      }
      nlohmann::ordered_json object;
      object["employee"] = loan.employee;
      object["loan"] = loan.number;
      object["concept"] = row.concept_code;
      object["amount"] = amount_json(row.amount);
      if (!text.empty()) text += ",\n";
      text += dump_json(object, -1);
    }
  }
  return text;
}

}  // namespace

std::string rows_text(RowFormat format, const Payroll& payroll, const std::vector<LoanResult>& results,
                      unsigned parts) {
  const std::size_t n = results.size();
  constexpr std::size_t kLeastLoansOfAPiece = 4096;
  const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>(parts, n / kLeastLoansOfAPiece));
  std::vector<std::string> pieces(count);
  if (count == 1) {
    pieces[0] = row_lines(format, payroll, results, 0, n);
  } else {
    std::vector<std::thread> writers;
    for (std::size_t k = 0; k < count; ++k)
      writers.emplace_back(
          [&, k] { pieces[k] = row_lines(format, payroll, results, n * k / count, n * (k + 1) / count); });
    for (auto& writer : writers) writer.join();
  }

  std::string text = format == RowFormat::csv ? "employee,loan,concept,amount\n" : "[\n";
  std::size_t size = text.size() + 4;
  for (const auto& piece : pieces) size += piece.size() + 2;
  text.reserve(size);
  bool any = false;
  for (const auto& piece : pieces) {
    if (piece.empty()) continue;
    if (format == RowFormat::json && any) text += ",\n";
    text += piece;
    any = true;
  }
  if (format == RowFormat::json) text += any ? "\n]\n" : "]\n";
  return text;
}

}  // namespace cuopr::refhost
