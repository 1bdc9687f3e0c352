// A fault in the data that a liquidation would read: which row (table and key), which
// column, the value found, and what is wrong with it. A fault either bars some loans (those
// that would read the row) or the whole run (the period and its payroll type, which every
// loan reads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/storage_forms.h"

namespace cuopr::refhost {

struct DataFault {
  std::string table;
  std::string key;  // "EMPLEADO 'E01', N_PRESTAMO 'L-7'"
  std::string column;
  std::string value;  // as an SQL literal: 'text', 12.5, NULL, X'00ff'
  std::string problem;
  bool bars_whole_run = false;
  std::vector<std::size_t> loans;  // indices of the loans that would read the row
};

// Fills in a fault's table, key and what it bars. Called only when a row has a fault: most
// rows have none, and naming them costs more than reading them.
using FaultPlace = std::function<void(DataFault&)>;

// "MSP (EMPLEADO 'E01', N_PRESTAMO 'L-7') F_Prestamo = '2024-02-30': no valid date"
std::string describe(const DataFault& fault);

// The fault of rows that share a key that look-ups read one row of: "2 rows with the same key".
std::string rows_with_one_key(std::size_t rows);

// The faults of a row that the run needs and that is not there, the same on every engine.
// CPR: no row of the period (every loan reads it).
DataFault no_such_period(const std::string& period);
// TNM: no row of the period's payroll type.
DataFault no_such_payroll_type(const std::string& period, const std::string& payroll_type);
// CMP: no row of the concept set that a loan names.
DataFault no_such_concept_set(const std::string& loan_name, std::size_t loan, const std::string& concept_set);
// A period's first or last day that is no date.
inline constexpr const char* kPeriodWithoutDate = "no date; a period has a first and a last day";

// "text of 21 bytes is longer than its field (at most 20)": a text of `bytes` for a NUL text of
// `width`, which holds width - 1.
std::string longer_than_its_field(std::size_t bytes, std::uint32_t width);

// What is wrong with a value for the field that it fills, the same for every engine's row check
// and for import's; nothing when it is right. A text for a NUL text of `width` (0: no field):
// too long, or holding a NUL.
std::optional<std::string> text_problem(std::string_view text, std::uint32_t width);
std::optional<std::string> amount_problem(double value);
std::optional<std::string> whole_problem(std::int64_t value);
// A date's text, 'YYYY-MM-DD' (the empty text is no date: four zero bytes), read into `out`.
std::optional<std::string> date_text_problem(std::string_view text, DateBytes& out);

}  // namespace cuopr::refhost
