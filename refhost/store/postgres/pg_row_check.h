// Reads the columns of one row of a PostgreSQL result (binary format, of the schema's types)
// in the storage forms of the record fields that they fill, and notes a fault for every value
// that its field cannot hold faithfully: a text longer than its field, an amount that is no
// finite number (double precision keeps NaN and the infinities), a date outside the years 1 to
// 9999 (infinity included), and NULL in a column that the schema declares NOT NULL. The
// problems are named as the SQLite store names them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/storage_forms.h"
#include "refhost/store/data_fault.h"
#include "refhost/store/postgres/pg_connection.h"

namespace cuopr::refhost {

class PgRowCheck {
public:
  PgRowCheck(const PgResult& result, int row, FaultPlace place, std::vector<DataFault>& faults);

  // A NUL text of `width` bytes holds width - 1 bytes; valid as long as the result is.
  std::string_view text(int column, const char* name, std::uint32_t width);
  // A text that fills no field, only looks up another row (MSP.CMP, CPR.TNM).
  std::string_view key_text(int column, const char* name);
  double amount(int column, const char* name);
  // NULL reads as no date (four zero bytes).
  DateBytes date(int column, const char* name);
  std::int32_t whole(int column, const char* name);

  void fault(int column, const char* name, std::string problem);
  bool clean() const { return found_ == 0; }
  int faults_found() const { return found_; }

private:
  const PgResult& result_;
  int row_;
  FaultPlace place_;
  std::vector<DataFault>& faults_;
  int found_ = 0;
};

// The value of a column as a PostgreSQL literal, for messages: 'text' (E'...' with escapes
// where a byte would not show), 12.5, 'NaN', 'Infinity', '2024-01-31', NULL.
std::string pg_literal(const PgResult& result, int row, int column);

}  // namespace cuopr::refhost
