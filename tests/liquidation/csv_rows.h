// Reads the liquidation's CSV back: the header, then employee,loan,concept,amount per line,
// fields in double quotes where they hold a comma, a quote or blanks at an end.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace cuopr::refhost::testing {

struct CsvRow {
  std::string employee, loan, concept_code, amount;
  bool operator==(const CsvRow&) const = default;
};

inline std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields(1);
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
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

inline std::vector<CsvRow> parse_csv_rows(const std::string& text) {
  std::vector<CsvRow> rows;
  std::size_t start = text.find('\n');
  if (text.substr(0, start) != "employee,loan,concept,amount") throw std::runtime_error("no CSV header: " + text);
  for (++start; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const auto f = csv_fields(text.substr(start, end - start));
    if (f.size() != 4) throw std::runtime_error("a CSV line of " + std::to_string(f.size()) + " fields");
    rows.push_back({f[0], f[1], f[2], f[3]});
    start = end + 1;
  }
  return rows;
}

inline std::map<std::string, std::vector<CsvRow>> rows_by_loan(const std::vector<CsvRow>& rows) {
  std::map<std::string, std::vector<CsvRow>> out;
  for (const auto& r : rows) out[r.employee + "/" + r.loan].push_back(r);
  return out;
}

}  // namespace cuopr::refhost::testing
