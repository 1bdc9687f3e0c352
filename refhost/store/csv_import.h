// cuopr-host import: a CSV file into one table of a store of the schema, on either engine. The
// first row names the columns (those of the schema's table, in any order, ASCII case ignored);
// a column left out takes its default. Every cell is typed by its column, as the data check
// reads the stored value: an amount is a number (the digits as written, correctly rounded; no
// 'nan' or 'inf'), a date is 'YYYY-MM-DD' (an empty cell is no date), a whole number is one
// within the LONG range, a text is the cell's bytes and fits its record field. An empty cell
// is the empty text in a text column, and no value at all in an amount or whole-number column.
// The file is read strictly (refhost/store/csv_reader.h): a field that is not written as CSV
// writes it is a fault at its line and column, and nothing after it is read. Two rows of one
// key (the table's key; for MSP, the loan) are named by their lines. Every bad cell is named,
// with its line and column, and then nothing is written; the table must be empty, so that an
// import never adds to rows that are there.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace cuopr::refhost {

// The bad cells of a file, each as the data check names a fault:
// "LIB (line 3) Valor = 'twelve': a text that is no number",
// "LIB (line 4, column 7: a quote inside a field that is not in quotes ...)",
// "HSL (line 5): EMPLEADO = 'E01' again, which line 2 holds already (...)".
class ImportRefused : public std::runtime_error {
public:
  explicit ImportRefused(std::vector<std::string> faults)
      : std::runtime_error(std::to_string(faults.size()) + (faults.size() == 1 ? " bad cell" : " bad cells")),
        faults_(std::move(faults)) {}
  const std::vector<std::string>& faults() const { return faults_; }

private:
  std::vector<std::string> faults_;
};

// The number of rows loaded. Throws ImportRefused (bad cells), LoadRefused (the store or the
// table will not take them, or the header names no columns of the table), std::runtime_error
// (the file or the store cannot be read or written).
std::size_t import_csv(const std::string& location, const std::string& table, const std::string& csv_path);

}  // namespace cuopr::refhost
