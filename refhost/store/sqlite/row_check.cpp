/*
 * Takes the columns of the row that a statement stands on and turns each into the value the run
 * works with, noting a DataFault where the stored value does not fit. The readers look at the
 * storage class first and then at the value, and they return after a fault instead of throwing, so
 * one row can show several. fault() builds the entry, with the caller's place_ naming where the
 * row belongs.
 */
#include "refhost/store/sqlite/row_check.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "refhost/session/date_text.h"
#include "refhost/store/sqlite/database.h"
#include "refhost/text/number_literal.h"
#include "refhost/text/shown_text.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

std::string type_word(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "an INTEGER";
    case SQLITE_FLOAT: return "a REAL";
    case SQLITE_TEXT: return "a TEXT";
    case SQLITE_BLOB: return "a BLOB";
    default: return "NULL";
  }
}

// The text is asked for before its length, because the first call may convert a number and the
// length is that of the converted text. The view lasts no longer than the statement stands on this
// row.
std::string_view value_text(sqlite3_value* v) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view{};
}

}  // namespace

// The type is asked for first, since reading a column as another type may convert its value.
std::string sql_literal(sqlite3_stmt* row, int column) {
  switch (sqlite3_column_type(row, column)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(row, column));
    case SQLITE_FLOAT: return number_literal(sqlite3_column_double(row, column));
    case SQLITE_TEXT: return sql_quoted(column_text(row, column));
    default:
      return sql_blob_shown(std::string_view(static_cast<const char*>(sqlite3_column_blob(row, column)),
                                             static_cast<std::size_t>(sqlite3_column_bytes(row, column))));
  }
}

// Keeps the statement and the place rather than a row's values, so one RowCheck can serve each row
// of a scan, as the one for LIB does.
RowCheck::RowCheck(sqlite3_stmt* row, FaultPlace place, std::vector<DataFault>& faults)
    : row_(row), place_(std::move(place)), faults_(faults) {}

void RowCheck::fault(int column, const char* name, std::string problem) {
  DataFault f;
  f.value = sql_literal(row_, column);  // before the place reads any column as text
  place_(f);
  f.column = name;
  f.problem = std::move(problem);
  faults_.push_back(std::move(f));
  ++found_;
}

// The store's connections have no mutex of their own (SQLITE_OPEN_NOMUTEX), so a column's
// value is read through its sqlite3_value: one call into the statement per column rather than
// one for each thing asked of it, which counts for the millions of rows of a check.
std::string_view RowCheck::text(int column, const char* name, std::uint32_t width) {
  sqlite3_value* v = sqlite3_column_value(row_, column);
  const int type = sqlite3_value_type(v);
  if (type == SQLITE_BLOB || type == SQLITE_NULL) {
    fault(column, name, type_word(type) + ", not a text");
    return {};
  }
  // An INTEGER or REAL is accepted here and read as its text: a stored 12 becomes "12" and is held
  // to the width as such.
  const std::string_view text = value_text(v);
  if (auto problem = text_problem(text, width)) {
    fault(column, name, std::move(*problem));
    return {};
  }
  return text;
}

double RowCheck::amount(int column, const char* name) {
  sqlite3_value* v = sqlite3_column_value(row_, column);
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: fault(column, name, "NULL, not an amount"); return 0.0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
      const double value = sqlite3_value_double(v);
      if (auto problem = amount_problem(value)) {
        fault(column, name, std::move(*problem));
        return 0.0;
      }
      return value;
    }
    case SQLITE_TEXT: {
      // A REAL column keeps a text only when it reads as no number; the texts 'nan', 'inf' and
      // '-inf' are how the store keeps amounts that are not finite.
      const std::string_view text = value_text(v);
      // The match is exact: 'nan' is reported as not finite, while 'NaN' or '12a' is reported as
      // no number.
      fault(column, name,
            text == "nan" || text == "inf" || text == "-inf" ? "amount is not a finite number"
                                                             : "a text that is no number");
      return 0.0;
    }
    default: fault(column, name, "a BLOB, not an amount"); return 0.0;
  }
}

// Unlike text(), this puts no limit on width or content.
std::string_view RowCheck::key_text(int column, const char* name) {
  sqlite3_value* v = sqlite3_column_value(row_, column);
  const int type = sqlite3_value_type(v);
  if (type == SQLITE_BLOB || type == SQLITE_NULL) {
    fault(column, name, type_word(type) + ", not a text");
    return {};
  }
  return value_text(v);
}

DateBytes RowCheck::date(int column, const char* name) {
  sqlite3_value* v = sqlite3_column_value(row_, column);
  const int type = sqlite3_value_type(v);
  // NULL is a valid way to hold no date and gives four zero bytes without a fault. An INTEGER such
  // as 20240131 is a fault.
  if (type == SQLITE_NULL) return {0, 0, 0, 0};
  if (type != SQLITE_TEXT) {
    fault(column, name, type_word(type) + ", not a date 'YYYY-MM-DD'");
    return {0, 0, 0, 0};
  }
  const std::string_view text = value_text(v);
  DateBytes out{};
  if (auto problem = date_text_problem(text, out)) fault(column, name, std::move(*problem));
  return out;
}

std::int32_t RowCheck::whole(int column, const char* name) {
  sqlite3_value* v = sqlite3_column_value(row_, column);
  const int type = sqlite3_value_type(v);
  // The storage class decides: a REAL 3.0 is a fault although its value is whole.
  if (type != SQLITE_INTEGER) {
    fault(column, name, type_word(type) + ", not a whole number");
    return 0;
  }
  const std::int64_t value = sqlite3_value_int64(v);
  // Checked as 64 bits, before the cast below narrows it to 32.
  if (auto problem = whole_problem(value)) {
    fault(column, name, std::move(*problem));
    return 0;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace cuopr::refhost
