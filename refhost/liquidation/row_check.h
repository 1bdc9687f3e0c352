// Reads the columns of one database row in the storage forms of the record fields that they
// fill, and notes a fault for every value that its field cannot hold faithfully: a text
// longer than its field or holding a NUL, an amount that is no finite number, a date that is
// no valid date, a LONG that is no whole number of its range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "host/storage_forms.h"
#include "refhost/liquidation/data_fault.h"

namespace cuopr::refhost {

class RowCheck {
public:
  // Faults found go to `faults`, each barring what `scope` bars (its table, key and
  // problem filled in here).
  RowCheck(sqlite3_stmt* row, std::string table, std::string key, DataFault scope, std::vector<DataFault>& faults);

  // A NUL text of `width` bytes holds width - 1 characters. NULL reads as the empty text.
  std::string text(int column, const char* name, std::uint32_t width);
  // NULL reads as 0.0.
  double amount(int column, const char* name);
  // NULL and '' read as no date (four zero bytes).
  DateBytes date(int column, const char* name);
  // NULL reads as 0.
  std::int32_t whole(int column, const char* name);

  bool clean() const { return found_ == 0; }

private:
  void fault(int column, const char* name, std::string problem);
  sqlite3_stmt* row_;
  std::string table_;
  std::string key_;
  DataFault scope_;
  std::vector<DataFault>& faults_;
  int found_ = 0;
};

// The value of a column as an SQL literal, for messages.
std::string sql_literal(sqlite3_stmt* row, int column);

}  // namespace cuopr::refhost
