// Reads the columns of one database row in the storage forms of the record fields that they
// fill, and notes a fault for every value that its field cannot hold faithfully: a text
// longer than its field or holding a NUL, an amount that is no finite number, a date that is
// no valid date, a LONG that is no whole number of its range, and NULL in a column that the
// schema declares NOT NULL (a database made without the schema's constraints can hold it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "host/storage_forms.h"
#include "refhost/store/data_fault.h"

namespace cuopr::refhost {

// Fills in a fault's table, key and what it bars. Called only when a row has a fault: most
// rows have none, and naming them costs more than reading them.
using FaultPlace = std::function<void(DataFault&)>;

class RowCheck {
public:
  // Faults found go to `faults`.
  RowCheck(sqlite3_stmt* row, FaultPlace place, std::vector<DataFault>& faults);

  // A NUL text of `width` bytes holds width - 1 characters; valid until the row is stepped
  // on. Every text, amount and whole number that the host reads is NOT NULL in the schema: a
  // NULL is a fault, and reads as the empty text, 0.0 or 0.
  std::string_view text(int column, const char* name, std::uint32_t width);
  double amount(int column, const char* name);
  std::int32_t whole(int column, const char* name);
  // A text that fills no field, only looks up another row (MSP.CMP, CPR.TNM).
  std::string_view key_text(int column, const char* name);
  // NULL and '' read as no date (four zero bytes).
  DateBytes date(int column, const char* name);
  // Notes a fault of the column's value that the caller found.
  void fault(int column, const char* name, std::string problem);

  bool clean() const { return found_ == 0; }
  int faults_found() const { return found_; }

private:
  sqlite3_stmt* row_;
  FaultPlace place_;
  std::vector<DataFault>& faults_;
  int found_ = 0;
};

// The value of a column as an SQL literal, for messages.
std::string sql_literal(sqlite3_stmt* row, int column);

}  // namespace cuopr::refhost
