// A committed period for a spreadsheet: its rows as RESULTS holds them, the totals by concept
// (beside those of another period when compared), and the loans that need a look. CSV (one
// file, each table under a line that names it, a blank line between) or XLSX (a sheet each).
// Texts from the database are texts in every cell, never a formula: in CSV one that a
// spreadsheet would take for a formula is quoted behind a single quote; in XLSX every text is a
// string cell. Payable amounts are whole minor units as the rows hold them, written in fixed
// decimals (CSV) or as numbers with the currency's decimals (XLSX).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "refhost/text/concept_names.h"

namespace cuopr::refhost {

struct ExportRow {
  std::string employee, loan;
  std::int64_t seq = 0;
  std::string concept_code;
  double amount = 0.0;
  std::int64_t payable = 0;
};

struct ExportTotal {
  std::size_t rows = 0;
  double exact = 0.0;
  std::int64_t payable = 0;
};

struct ExportLook {
  std::string employee, loan, what;
};

struct PeriodExport {
  std::string period;
  std::optional<std::string> compared;  // the other period
  int decimals = 2;
  ConceptNames names;
  std::vector<ExportRow> rows;  // in the order EMPLEADO, N_PRESTAMO, SEQ
  std::map<std::string, ExportTotal> totals, compared_totals;
  std::vector<ExportLook> looks;
};

// Adds the row to the totals and, when it pays nothing, to the loans that need a look.
// Throws std::overflow_error for a total beyond 64 bits of minor units.
void add_export_row(PeriodExport& e, ExportRow row);

std::string export_csv(const PeriodExport& e);
// Writes the workbook at `path` (a new file); throws std::runtime_error when it cannot.
void write_export_xlsx(const PeriodExport& e, const std::string& path);

}  // namespace cuopr::refhost
