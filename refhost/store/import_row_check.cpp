/*
 * Checks one CSV row at a time against its table and turns its fields into cells. check() has
 * read() make a cell of each mapped field, names the cells that could not be read, lets the
 * table's field placers pull values through text(), amount(), whole() and date(), and last tests
 * the columns that nobody asked for. field_cells_, unreadable_ and checked_ describe the current
 * row only and are indexed by the field's place in the file, not by the table's column. Faults are
 * added to the caller's list, so one pass can report several for a row.
 */
#include "refhost/store/import_row_check.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "host/calendar.h"
#include "host/host_records.h"
#include "refhost/session/date_text.h"
#include "refhost/session/lib_layout.h"
#include "refhost/store/data_fault.h"
#include "refhost/store/record_fields.h"
#include "refhost/text/decimal_text.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The time after a date, as spreadsheets write a date cell: " 00:00:00", "T00:00", with or
// without seconds and their fraction. Its text when it is one, else nothing.
std::optional<std::string_view> time_of_day(std::string_view text) {
  // A date fills the first ten characters, so the separator is at index 10: "2024-01-31T00:00"
  // gives "00:00", and "2024-01-31" alone gives nothing.
  if (text.size() <= 10 || (text[10] != ' ' && text[10] != 'T')) return std::nullopt;
  const std::string_view time = text.substr(11);
  const auto two_digits = [&](std::size_t at) {
    return time.size() >= at + 2 && is_digit(time[at]) && is_digit(time[at + 1]);
  };
  // Only the shape is tested: "99:99" counts as a time here and is refused later because it is not
  // midnight.
  if (!two_digits(0) || time.size() < 5 || time[2] != ':' || !two_digits(3)) return std::nullopt;
  if (time.size() == 5) return time;
  if (time[5] != ':' || !two_digits(6)) return std::nullopt;
  if (time.size() == 8) return time;
  // A point needs at least one digit after it, so "00:00:00." is no time.
  if (time[8] != '.' || time.size() == 9) return std::nullopt;
  for (std::size_t i = 9; i < time.size(); ++i)
    if (!is_digit(time[i])) return std::nullopt;
  return time;
}

// Expects a text that time_of_day() returned. Separators are passed over, so "00:00" and
// "00:00:00.000" are both midnight.
bool is_midnight(std::string_view time) {
  for (const char c : time)
    if (is_digit(c) && c != '0') return false;
  return true;
}

// When `problem` is set, the cell holds nothing to use.
struct ReadCell {
  Cell cell;
  std::optional<std::string> problem;
};

// Reports only what cannot be turned into a cell of the kind; the finer limits are left to the
// typed readers. So 3000000000 is read here as a whole number and refused by whole(). An empty
// text is a valid text and a missing date, but a problem for the three kinds of number.
ReadCell read_cell(ColumnKind kind, std::string_view text, const CellReading& reading) {
  switch (kind) {
    case ColumnKind::text: return {Cell::of_text(text), {}};
    case ColumnKind::date: {
      if (text.empty()) return {Cell::none(), {}};
      if (const auto time = time_of_day(text)) {
        if (!is_midnight(*time))
          return {{},
                  "a date with the time " + std::string(*time) +
                      " of the day; the column holds days, and a time is taken only when it is midnight (00:00:00)"};
        // Whether these ten characters form a date is not tested here; date() does that.
        return {Cell::of_date(text.substr(0, 10)), {}};
      }
      return {Cell::of_date(text), {}};
    }
    case ColumnKind::amount: {
      if (text.empty()) return {{}, "an empty cell, not an amount"};
      double value = 0.0;
      switch (parse_decimal_text(text, reading.decimal_comma, value)) {
        case DecimalTextResult::number: return {Cell::of_amount(value), {}};
        // A number beyond a double's range is read as the infinity it rounds to: no finite amount.
        case DecimalTextResult::out_of_range:
          // The infinity is kept as a cell so that amount() refuses it with the same words as any
          // other amount that is not finite.
          return {Cell::of_amount(text.starts_with('-') ? -std::numeric_limits<double>::infinity()
                                                        : std::numeric_limits<double>::infinity()),
                  {}};
        case DecimalTextResult::no_number: break;
      }
      if (reading.decimal_comma) return {{}, "a text that is no number written with a decimal comma (1.234,56)"};
      // Reached only when the text was read with a decimal point; the message names the option if
      // a decimal comma would explain the failure.
      if (has_decimal_comma(text))
        return {{}, "a text that is no number (written with a decimal comma: import the file with --decimal-comma)"};
      return {{}, "a text that is no number"};
    }
    case ColumnKind::whole: {
      if (text.empty()) return {{}, "an empty cell, not a whole number"};
      std::int64_t value = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (ec == std::errc::result_out_of_range) return {{}, "whole number beyond the LONG range"};
      // from_chars stops at the first character it cannot use, so the end must be compared too:
      // "12abc" and "12.0" both stop after 12 and are refused. It skips no blanks and takes no
      // plus sign.
      if (ec != std::errc{} || end != text.data() + text.size()) return {{}, "not a whole number"};
      return {Cell::of_whole(value), {}};
    }
    case ColumnKind::count: {
      std::int64_t value = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      // One message covers an empty text, other characters and a number too large for 64 bits.
      if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
        return {{}, "not a whole number of 64 bits"};
      return {Cell::of_whole(value), {}};
    }
  }
  return {{}, "no value"};
}

}  // namespace

// Turns the map from columns to fields round, so that a field can be named by its column. With {2,
// -1, 0}, field 0 gets the name of column 2, field 2 that of column 0, and field 1 stays null. The
// table and the fault list are kept by reference and must outlive this object.
ImportRowCheck::ImportRowCheck(const SchemaTable& table, const std::vector<int>& field_of_column, CellReading reading,
                               std::vector<std::string>& faults)
    : table_(table), field_of_column_(field_of_column), reading_(reading), faults_(faults) {
  for (std::size_t c = 0; c < field_of_column_.size(); ++c) {
    const int k = field_of_column_[c];
    if (k < 0) continue;
    if (column_of_field_.size() <= static_cast<std::size_t>(k))
      column_of_field_.resize(static_cast<std::size_t>(k) + 1);
    column_of_field_[static_cast<std::size_t>(k)] = table_.columns[c].name;
  }
}

// Goes on after a bad cell, so that every unreadable cell of the row is found; such a cell stays
// empty and its problem is queued for check() to name. The row must have a field at each index in
// the column map, as the index is not tested here. problems_ is not cleared here but by check().
bool ImportRowCheck::read(const std::vector<std::string>& fields) {
  fields_ = &fields;
  field_cells_.assign(fields.size(), Cell::none());
  unreadable_.assign(fields.size(), false);
  bool all = true;
  for (std::size_t c = 0; c < field_of_column_.size(); ++c) {
    const int k = field_of_column_[c];
    if (k < 0) continue;
    const auto field = static_cast<std::size_t>(k);
    ReadCell cell = read_cell(table_.columns[c].kind, fields[field], reading_);
    if (cell.problem) {
      problems_.emplace_back(k, std::move(*cell.problem));
      unreadable_[field] = true;
      all = false;
      continue;
    }
    field_cells_[field] = cell.cell;
  }
  return all;
}

// Starts the row's state afresh. read() has to come before the placers, which take their values
// from field_cells_, and checked_ has to be sized before the first typed reader marks a field in
// it.
bool ImportRowCheck::check(std::size_t line, const std::vector<std::string>& fields) {
  line_ = line;
  found_ = 0;
  problems_.clear();
  read(fields);
  checked_.assign(fields.size(), false);
  // Named up front, because the typed readers give no words for an unreadable cell.
  for (const auto& [k, problem] : problems_) fault_at(k, column_of_field_[static_cast<std::size_t>(k)], problem);

  // What the run's data check reads of a row of the table, and how.
  const std::string_view name = table_.name;
  if (name == "MSP") {
    // Scratch space: the placers need a record to write to, but here only the faults they meet
    // count, and the bytes are dropped.
    std::array<std::uint8_t, CUOPR_MSP_SIZE> bytes{};
    const RecordBytes r{bytes.data(), CUOPR_MSP_SIZE};
    text(kEmpleado, "EMPLEADO", msp::EMPLEADO.width);
    text(kPrestamo, "N_PRESTAMO", msp::N_PRESTAMO.width);
    key_text(kCmp, "CMP");
    place_loan_fields(r, *this);
  } else if (name == "CMP") {
    std::array<std::uint8_t, CUOPR_CMP_SIZE> bytes{};
    key_text(0, "CMP");
    place_concept_set_fields(RecordBytes{bytes.data(), CUOPR_CMP_SIZE}, *this, 1);
  } else if (name == "TNM") {
    std::array<std::uint8_t, CUOPR_TNM_SIZE> bytes{};
    key_text(0, "TNM");
    place_payroll_type_fields(RecordBytes{bytes.data(), CUOPR_TNM_SIZE}, *this);
  } else if (name == "CPR") {
    std::array<std::uint8_t, CUOPR_CPR_SIZE> bytes{};
    key_text(0, "TNM");
    place_period_fields(RecordBytes{bytes.data(), CUOPR_CPR_SIZE}, *this, 2);
  } else if (name == "HSL") {
    amount(1, "Base");
  } else if (name == "BALANCES") {
    amount(3, "Saldo");
  } else if (name == "LIB") {
    date(2, "FECHA");
    amount(3, "Valor");
    amount(4, "Abono");
    text(5, "Marca", lib_layout::Marca.width);
  }
  // The columns that the run does not read are held to what the store can keep.
  for (std::size_t k = 0; k < fields.size(); ++k) {
    // Skips fields without a column, those tested above, which would otherwise be reported twice,
    // and those whose fault is named already.
    if (k >= column_of_field_.size() || column_of_field_[k] == nullptr || checked_[k] || unreadable_[k]) continue;
    const char* column = column_of_field_[k];
    switch (table_.columns[static_cast<std::size_t>(column_of(column))].kind) {
      // Width 0 sets no limit of length; a NUL is still refused.
      case ColumnKind::text: text(0, column, 0); break;
      case ColumnKind::amount: amount(0, column); break;
      case ColumnKind::date: date(0, column); break;
      case ColumnKind::whole: whole(0, column); break;
      // read_cell() has already held it to 64 bits, and no narrower range applies.
      case ColumnKind::count: break;
    }
  }
  return found_ == 0;
}

// Unlike readable_field(), this neither marks the field as checked nor counts a fault, so asking
// does not change the outcome of the row.
bool ImportRowCheck::readable(const char* name) const {
  const int c = column_index(table_, name);
  if (c < 0) return false;
  const int k = field_of_column_[static_cast<std::size_t>(c)];
  return k >= 0 && !unreadable_[static_cast<std::size_t>(k)];
}

// Compares the pointers, not the letters: the same name at another address only gets an entry of
// its own. The names must live as long as this object. A column that the table lacks is remembered
// as -1.
int ImportRowCheck::column_of(const char* name) {
  // The names are the check's own literals: each is looked up once.
  for (const auto& [known, column] : columns_named_)
    if (known == name) return column;
  const int column = column_index(table_, name);
  columns_named_.emplace_back(name, column);
  return column;
}

// Marks the field as checked, which keeps the last loop of check() from testing it again. The
// typed readers answer -1 with an empty or zero value in either case, but only an unreadable cell
// counts against the row; a column left out does not.
int ImportRowCheck::readable_field(const char* name) {
  const int c = column_of(name);
  if (c < 0) return -1;
  const int k = field_of_column_[static_cast<std::size_t>(c)];
  if (k < 0) return -1;
  checked_[static_cast<std::size_t>(k)] = true;
  if (!unreadable_[static_cast<std::size_t>(k)]) return k;
  // Its fault is named already; what the check would conclude from the value, it does not.
  ++found_;
  return -1;
}

// A negative field stands for a column that the file leaves out, so there is no text to show.
void ImportRowCheck::fault_at(int field, const std::string& column, const std::string& problem) {
  ++found_;
  const std::string value = field < 0 ? "its default" : sql_text_shown((*fields_)[static_cast<std::size_t>(field)]);
  faults_.push_back(std::string(table_.name) + " (line " + std::to_string(line_) + ") " + column + " = " + value +
                    ": " + problem);
}

// Takes a problem that the caller has found itself and looks up the field, so that the message can
// show the text from the file.
void ImportRowCheck::fault(int, const char* name, std::string problem) {
  const int c = column_index(table_, name);
  fault_at(c < 0 ? -1 : field_of_column_[static_cast<std::size_t>(c)], name, problem);
}

// A fault gives the empty text instead of stopping, so that the caller goes on and later faults of
// the row are found too.
std::string_view ImportRowCheck::text(int, const char* name, std::uint32_t width) {
  const int k = readable_field(name);
  if (k < 0) return {};
  const std::string_view value = field_cells_[static_cast<std::size_t>(k)].text;
  if (auto problem = text_problem(value, width)) {
    fault_at(k, name, *problem);
    return {};
  }
  return value;
}

std::string_view ImportRowCheck::key_text(int column, const char* name) { return text(column, name, 0); }

double ImportRowCheck::amount(int, const char* name) {
  const int k = readable_field(name);
  if (k < 0) return 0.0;
  const double value = field_cells_[static_cast<std::size_t>(k)].amount;
  if (auto problem = amount_problem(value)) {
    fault_at(k, name, *problem);
    return 0.0;
  }
  return value;
}

std::int32_t ImportRowCheck::whole(int, const char* name) {
  const int k = readable_field(name);
  if (k < 0) return 0;
  const std::int64_t value = field_cells_[static_cast<std::size_t>(k)].whole;
  if (auto problem = whole_problem(value)) {
    fault_at(k, name, *problem);
    return 0;
  }
  // whole_problem() has refused what lies outside 32 bits, so the cast keeps the value.
  return static_cast<std::int32_t>(value);
}

DateBytes ImportRowCheck::date(int, const char* name) {
  const int k = readable_field(name);
  DateBytes out{0, 0, 0, 0};
  if (k < 0) return out;
  const Cell& cell = field_cells_[static_cast<std::size_t>(k)];
  // An empty date cell is no fault: it gives the four zero bytes that mean no date.
  if (cell.kind == Cell::Kind::null) return out;
  if (auto problem = date_text_problem(cell.text, out)) fault_at(k, name, *problem);
  return out;
}

}  // namespace cuopr::refhost
