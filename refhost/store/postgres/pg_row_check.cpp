/*
 * Turns the cells of one result row into values for record fields, and notes what cannot be held
 * in a list that the caller owns. A reader that finds a fault returns an empty or zero value
 * instead of throwing, so that the remaining columns are read too and one pass gathers the faults
 * of the whole row. The caller has to ask clean() before it uses the values. pg_literal writes a
 * cell as SQL for the messages.
 */
#include "refhost/store/postgres/pg_row_check.h"

#include <cmath>

#include "refhost/store/postgres/pg_text_forms.h"
#include "refhost/store/postgres/pg_values.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// NaN and the infinities are written as the texts that double precision reads them from.
std::string number_literal(double value) {
  return std::isfinite(value) ? pg_amount_text(value) : "'" + pg_amount_text(value) + "'";
}

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would be
// negative and count as control bytes.
bool has_control_bytes(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// An escape string: backslashes and quotes escaped, every byte that would not show as \xHH.
std::string escape_literal(std::string_view text) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out = "E'";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7F) {
      // Two digits each time, since \x takes up to two: a tab is \x09, and a digit that follows it
      // in the text is not drawn into the escape.
      out += "\\x";
      out += kDigits[b >> 4];
      out += kDigits[b & 0xF];
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

// NULL is asked first, since the bytes of such a cell hold no value. Whole numbers are read by
// pg_integer and not passed through the double that number_literal takes.
std::string pg_literal(const PgResult& r, int row, int column) {
  if (r.null(row, column)) return "NULL";
  const std::string_view bytes = r.bytes(row, column);
  const unsigned type = r.type(column);
  if (type == pg_oid::kDate) return "'" + pg_date_text(pg_date_days(bytes)) + "'";
  if (const auto number = pg_number(type, bytes)) {
    if (type == pg_oid::kFloat8 || type == pg_oid::kFloat4) return number_literal(*number);
    return std::to_string(pg_integer(bytes));
  }
  return has_control_bytes(bytes) ? escape_literal(bytes) : sql_quoted(bytes);
}

// Result and fault list are kept by reference and must outlive this object.
PgRowCheck::PgRowCheck(const PgResult& result, int row, FaultPlace place, std::vector<DataFault>& faults)
    : result_(result), row_(row), place_(std::move(place)), faults_(faults) {}

void PgRowCheck::fault(int column, const char* name, std::string problem) {
  DataFault f;
  f.value = pg_literal(result_, row_, column);
  // The caller's function says where the row is. It runs before column and problem are set, so
  // these two stand whatever it writes.
  place_(f);
  f.column = name;
  f.problem = std::move(problem);
  faults_.push_back(std::move(f));
  ++found_;
}

// No width is checked, as the text is not stored in a field. The view points into the result.
std::string_view PgRowCheck::key_text(int column, const char* name) {
  if (result_.null(row_, column)) {
    fault(column, name, "NULL, not a text");
    return {};
  }
  return result_.bytes(row_, column);
}

std::string_view PgRowCheck::text(int column, const char* name, std::uint32_t width) {
  if (result_.null(row_, column)) {
    fault(column, name, "NULL, not a text");
    return {};
  }
  const std::string_view text = result_.bytes(row_, column);
  // The server keeps no NUL in a text: only the length can be wrong.
  if (auto problem = text_problem(text, width)) {
    fault(column, name, std::move(*problem));
    return {};
  }
  return text;
}

double PgRowCheck::amount(int column, const char* name) {
  if (result_.null(row_, column)) {
    fault(column, name, "NULL, not an amount");
    return 0.0;
  }
  const double value = pg_float8(result_.bytes(row_, column));
  if (auto problem = amount_problem(value)) {
    fault(column, name, std::move(*problem));
    return 0.0;
  }
  return value;
}

// NULL and a date out of range both give four zero bytes; only the second leaves a fault.
DateBytes PgRowCheck::date(int column, const char* name) {
  if (result_.null(row_, column)) return {0, 0, 0, 0};
  if (const auto date = pg_date_bytes(pg_date_days(result_.bytes(row_, column)))) return *date;
  fault(column, name, "no date of the years 1 to 9999");
  return {0, 0, 0, 0};
}

std::int32_t PgRowCheck::whole(int column, const char* name) {
  if (result_.null(row_, column)) {
    fault(column, name, "NULL, not a whole number");
    return 0;
  }
  // The narrowing loses nothing as long as the column is a four-byte integer; a bigint column
  // could be cut here.
  return static_cast<std::int32_t>(pg_integer(result_.bytes(row_, column)));
}

}  // namespace cuopr::refhost
