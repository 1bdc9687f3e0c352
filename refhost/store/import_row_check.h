// A row of a CSV file that import loads, checked as the run's data check checks a row of the
// store: the same columns, through the same field placers (refhost/store/record_fields.h), with
// the same words for what is wrong (refhost/store/data_fault.h). Before that each cell is read
// as its column's kind: an amount from its digits (a decimal comma with --decimal-comma), a
// whole number, a date 'YYYY-MM-DD' (a time of midnight after it is taken off; another time is
// a fault), a text as its bytes. A column that the file leaves out holds its default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/storage_forms.h"
#include "refhost/store/schema_tables.h"
#include "refhost/store/store_load.h"

namespace cuopr::refhost {

struct CellReading {
  bool decimal_comma = false;
};

class ImportRowCheck {
public:
  // `field_of_column`: for each column of the table, its field in the row, or -1 when the file
  // does not hold it. Faults go to `faults` as "MSP (line 3) Cuota = '1e999': ...".
  ImportRowCheck(const SchemaTable& table, const std::vector<int>& field_of_column, CellReading reading,
                 std::vector<std::string>& faults);

  // Reads the row's fields and checks them; false when it has a fault. The cells are valid
  // until the next row, as long as the fields are.
  bool check(std::size_t line, const std::vector<std::string>& fields);
  // Only reads the fields of a row that has been checked; false when a cell cannot be read.
  bool read(const std::vector<std::string>& fields);
  // The cells of the fields, in the order of the fields.
  const std::vector<Cell>& field_cells() const { return field_cells_; }

  // The run's check reads a row through these, by the column's name (the index is that of the
  // store's query, and is not needed here).
  std::string_view text(int column, const char* name, std::uint32_t width);
  std::string_view key_text(int column, const char* name);
  double amount(int column, const char* name);
  std::int32_t whole(int column, const char* name);
  DateBytes date(int column, const char* name);
  void fault(int column, const char* name, std::string problem);
  // Whether the file holds the column and its cell of this row could be read as its kind.
  bool readable(const char* name) const;
  int faults_found() const { return found_; }

private:
  int column_of(const char* name);
  // The column's field, or -1 when the file leaves it out or its cell could not be read.
  int readable_field(const char* name);
  void fault_at(int field, const std::string& column, const std::string& problem);

  const SchemaTable& table_;
  std::vector<int> field_of_column_;
  std::vector<const char*> column_of_field_;
  CellReading reading_;
  std::vector<std::string>& faults_;
  std::size_t line_ = 0;
  const std::vector<std::string>* fields_ = nullptr;
  std::vector<Cell> field_cells_;
  std::vector<bool> unreadable_, checked_;
  std::vector<std::pair<int, std::string>> problems_;  // the fields that could not be read
  std::vector<std::pair<const char*, int>> columns_named_;
  int found_ = 0;
};

}  // namespace cuopr::refhost
