// The rows of a CSV text, read strictly: fields separated by commas (or the delimiter given:
// a semicolon, a tab), lines ending in LF or CR LF (the last one may have no end). A field in
// double quotes holds anything, a quote doubled; a field that does not start with a quote holds
// no quote and no carriage return. A quote inside a field that is not quoted, anything between
// a closing quote and the next delimiter or line end, a quoted field that never ends and a
// carriage return alone are faults, each at its line and column: nothing in a file is read
// other than as it is written.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cuopr::refhost {

struct CsvRow {
  std::size_t line = 0;  // where the row starts, from 1
  std::vector<std::string> fields;
};

// "line 3, column 4: a quote inside a field that is not in quotes". The column counts
// characters of UTF-8 (each byte that is no UTF-8 as one) from 1.
class CsvFault : public std::runtime_error {
public:
  CsvFault(std::size_t line, std::size_t column, const std::string& what);
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }
  const std::string& fault() const { return fault_; }

private:
  std::size_t line_, column_;
  std::string fault_;
};

class CsvReader {
public:
  explicit CsvReader(std::string_view text, char delimiter = ',') : text_(text), delimiter_(delimiter) {}
  // The next row; false at the end of the text. Throws CsvFault.
  bool next(CsvRow& row);

private:
  char peek() const { return i_ < text_.size() ? text_[i_] : '\0'; }
  bool at_end() const { return i_ >= text_.size(); }
  // Takes the byte at i_, keeping the line and column.
  char take();
  [[noreturn]] void fail(const std::string& what) const;

  std::string_view text_;
  char delimiter_;
  std::size_t i_ = 0;
  std::size_t line_ = 1, column_ = 1;  // of the byte at i_
};

}  // namespace cuopr::refhost
