// Reads the liquidation's CSV back: the header, then employee,loan,concept,amount,payable per
// line, fields in double quotes where they hold a comma, a quote or blanks at an end, and with a
// single quote before them where they start with a character that a spreadsheet takes for a
// formula or with a single quote.
#pragma once

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace cuopr::refhost::testing {

struct CsvRow {
  std::string employee, loan, concept_code, amount;
  std::string payable;  // in the minor unit, fixed decimals
  bool operator==(const CsvRow&) const = default;
};

inline std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields(1);
  std::vector<bool> was_quoted(1, false);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
      was_quoted.back() = true;
    } else if (c == ',') {
      fields.emplace_back();
      was_quoted.push_back(false);
    } else {
      fields.back() += c;
    }
  }
  for (std::size_t k = 0; k < fields.size(); ++k)
    if (was_quoted[k] && !fields[k].empty() && fields[k].front() == '\'') fields[k].erase(0, 1);
  return fields;
}

inline std::vector<CsvRow> parse_csv_rows(const std::string& text) {
  std::vector<CsvRow> rows;
  std::size_t start = text.find('\n');
  if (text.substr(0, start) != "employee,loan,concept,amount,payable")
    throw std::runtime_error("no CSV header: " + text);
  for (++start; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const auto f = csv_fields(text.substr(start, end - start));
    if (f.size() != 5) throw std::runtime_error("a CSV line of " + std::to_string(f.size()) + " fields");
    rows.push_back({f[0], f[1], f[2], f[3], f[4]});
    start = end + 1;
  }
  return rows;
}

inline std::map<std::string, std::vector<CsvRow>> rows_by_loan(const std::vector<CsvRow>& rows) {
  std::map<std::string, std::vector<CsvRow>> out;
  for (const auto& r : rows) out[r.employee + "/" + r.loan].push_back(r);
  return out;
}

// A key as the message shows it, without its quotes when it is a plain SQL text.
inline std::string unquoted(const std::string& shown) {
  if (shown.size() < 2 || shown.front() != '\'' || shown.back() != '\'') return shown;
  std::string text;
  for (std::size_t i = 1; i + 1 < shown.size(); ++i) {
    text.push_back(shown[i]);
    if (shown[i] == '\'') ++i;
  }
  return text;
}

// The loans that a run with --skip-invalid names as left out, as "EMPLEADO/N_PRESTAMO", sorted.
inline std::vector<std::string> left_out_lines(const std::string& err) {
  std::vector<std::string> keys;
  const std::string marker = "left out: EMPLEADO ", loan = ", N_PRESTAMO ";
  for (std::size_t at = err.find(marker); at != std::string::npos; at = err.find(marker, at + 1)) {
    const std::size_t end = err.find('\n', at);
    // "left out: EMPLEADO 'E01', N_PRESTAMO 'L-1'" -> "E01/L-1"
    const std::string line = err.substr(at + marker.size(), end - at - marker.size());
    const std::size_t split = line.rfind(loan);
    keys.push_back(unquoted(line.substr(0, split)) + "/" + unquoted(line.substr(split + loan.size())));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace cuopr::refhost::testing
