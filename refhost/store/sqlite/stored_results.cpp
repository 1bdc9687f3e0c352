/*
 * Reads what is stored for a period: its heading, its result rows one at a time, and the records
 * of its runs with their totals, besides the money settings and concept names. Tables and columns
 * that a database may lack are looked up first, then replaced by defaults, by empty results or by
 * NULL in the SELECT, which keeps the column positions fixed. SQLite does not hold a column to its
 * declared type, so result rows, settings and concept names are checked for their storage class
 * and a wrong one throws.
 */
#include "refhost/store/sqlite/stored_results.h"

#include <cmath>
#include <stdexcept>

#include "refhost/text/minor_units.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// Copies the text, because SQLite's own buffer lasts only until the statement steps again, is
// reset or is finalized.
std::string text_of(sqlite3_stmt* s, int column) { return std::string(column_text(s, column)); }

// A RESULTS of an earlier host has no Payable: its rows pay what their Valor rounds to.
class SqliteStoredRows : public StoredRows {
public:
  // Selecting NULL in place of a missing Payable keeps column 5 in the result. COLLATE BINARY
  // fixes the order to plain byte order, whatever collation the table declares.
  SqliteStoredRows(Database& db, const std::string& period, int decimals)
      : period_(period),
        with_payable_(column_exists(db, "RESULTS", "Payable")),
        decimals_(decimals),
        rows_(db.handle(), std::string("SELECT EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor, ") +
                               (with_payable_ ? "Payable" : "NULL") +
                               " FROM RESULTS WHERE PERIODO = ?1"
                               " ORDER BY EMPLEADO COLLATE BINARY, N_PRESTAMO COLLATE BINARY, SEQ") {
    // Binds the member and not the parameter: period_ is declared before rows_ and so outlives the
    // statement.
    rows_.bind(1, std::string_view(period_));
  }

  // Returns false after the last row. A bad value throws StoredRowFault, and the caller's row may
  // then be partly overwritten.
  bool next(StoredRow& row) override {
    if (!rows_.step()) return false;
    sqlite3_stmt* s = rows_.get();
    // The types are tested before the values are read, since SQLite would convert silently (the
    // text 'abc' reads as 0) and leaves the reported type undefined after a conversion.
    for (int column : {0, 1, 3})
      if (sqlite3_column_type(s, column) != SQLITE_TEXT) fault(column, "no text");
    if (sqlite3_column_type(s, 2) != SQLITE_INTEGER) fault(2, "no whole number");
    row.employee = text_of(s, 0);
    row.loan = text_of(s, 1);
    row.seq = sqlite3_column_int64(s, 2);
    row.concept_code = text_of(s, 3);
    const int type = sqlite3_column_type(s, 4);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) fault(4, "no number");
    row.amount = sqlite3_column_double(s, 4);
    // SQLite can store an infinity as a real, so the type test above does not rule it out.
    if (!std::isfinite(row.amount)) fault(4, "no finite number");
    if (with_payable_) {
      if (sqlite3_column_type(s, 5) != SQLITE_INTEGER) fault(5, "no whole number");
      row.payable = sqlite3_column_int64(s, 5);
    } else {
      // Without a stored Payable the amount is turned into minor units: 12.5 with 2 decimals is
      // 1250. A failure is reported against Valor, the column the figure comes from.
      const std::optional<std::int64_t> payable = payable_minor_units(row.amount, decimals_);
      if (!payable) fault(4, "too large to pay in whole minor units");
      row.payable = *payable;
    }
    return true;
  }

private:
  // Names the row by its key and shows the offending value, NULL bare and anything else quoted.
  // The column number indexes kColumns, which must therefore keep the order of the SELECT.
  [[noreturn]] void fault(int column, const std::string& problem) {
    sqlite3_stmt* s = rows_.get();
    static const char* const kColumns[] = {"EMPLEADO", "N_PRESTAMO", "SEQ", "CONCEPTO", "Valor", "Payable"};
    const unsigned char* value = sqlite3_column_text(s, column);
    const std::string shown = value == nullptr ? "NULL" : sql_quoted(text_of(s, column));
    throw StoredRowFault("RESULTS (PERIODO " + sql_quoted(period_) + ", EMPLEADO " + sql_quoted(text_of(s, 0)) +
                         ", N_PRESTAMO " + sql_quoted(text_of(s, 1)) + ", SEQ " + text_of(s, 2) + ") " +
                         kColumns[column] + " = " + shown + ": " + problem);
  }

  std::string period_;
  // Must stay declared before rows_, whose SELECT is built from it during initialisation.
  bool with_payable_;
  int decimals_;
  Statement rows_;
};

}  // namespace

// Returns nothing when CPR lacks the period; if it has several rows for it, the one with the
// lowest rowid is taken.
std::optional<PeriodHeading> read_period_heading(Database& db, const std::string& period) {
  Statement cpr(db.handle(), "SELECT TNM, F_Ini, F_Fin FROM CPR WHERE PERIODO = ?1 ORDER BY rowid LIMIT 1");
  cpr.bind(1, std::string_view(period));
  if (!cpr.step()) return std::nullopt;
  return PeriodHeading{period, text_of(cpr.get(), 0), text_of(cpr.get(), 1), text_of(cpr.get(), 2)};
}

// Lists periods that have rows in RESULTS, so one that exists in CPR alone does not appear.
std::vector<std::string> stored_periods(Database& db) {
  std::vector<std::string> periods;
  Statement distinct(db.handle(), "SELECT DISTINCT PERIODO FROM RESULTS ORDER BY PERIODO COLLATE BINARY");
  while (distinct.step()) periods.push_back(text_of(distinct.get(), 0));
  return periods;
}

// The decimals are read once here and hold for all rows of this reader, even if the settings
// change meanwhile.
std::unique_ptr<StoredRows> read_stored_rows(Database& db, const std::string& period) {
  return std::make_unique<SqliteStoredRows>(db, period, read_money_settings(db).decimals);
}

bool column_exists(Database& db, std::string_view table, std::string_view column) {
  Statement info(db.handle(), "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE");
  info.bind(1, table).bind(2, column);
  return info.step();
}

MoneySettings read_money_settings(Database& db) {
  MoneySettings settings;
  if (!table_exists(db, "HOST_SETTINGS")) return settings;
  Statement rows(db.handle(), "SELECT NOMBRE, VALOR FROM HOST_SETTINGS ORDER BY rowid");
  while (rows.step()) {
    if (sqlite3_column_type(rows.get(), 0) != SQLITE_TEXT || sqlite3_column_type(rows.get(), 1) != SQLITE_TEXT)
      throw std::runtime_error("HOST_SETTINGS holds a row whose NOMBRE or VALOR is no text");
    // A returned text describes a problem and ends the read, so the caller does not get settings
    // that are only partly taken.
    if (const auto problem = take_money_setting(settings, column_text(rows.get(), 0), column_text(rows.get(), 1)))
      throw std::runtime_error("HOST_SETTINGS: " + *problem);
  }
  return settings;
}

ConceptNames read_concept_names(Database& db) {
  ConceptNames names;
  if (!table_exists(db, "CONCEPTS")) return names;
  Statement rows(db.handle(), "SELECT CONCEPTO, NOMBRE, TIPO FROM CONCEPTS ORDER BY rowid");
  while (rows.step()) {
    for (int i = 0; i < 3; ++i)
      if (sqlite3_column_type(rows.get(), i) != SQLITE_TEXT)
        throw std::runtime_error("CONCEPTS holds a row whose CONCEPTO, NOMBRE or TIPO is no text");
    // Rows come in rowid order, so a later row with the same CONCEPTO replaces the earlier one.
    names[text_of(rows.get(), 0)] = {text_of(rows.get(), 1), text_of(rows.get(), 2)};
  }
  return names;
}

// Works in two passes, first the runs in ascending order, then the totals of each. Without
// LIQUIDATION_TOTALS the records come back with empty totals.
std::vector<RunRecord> read_run_records(Database& db, const std::string& period) {
  std::vector<RunRecord> records;
  if (!table_exists(db, "LIQUIDATION_RUNS")) return records;
  Statement runs(db.handle(),
                 "SELECT RUN, EMPLEADO, Committed_At, Module, Module_Bytes, Module_SHA256, Module_Version,"
                 " Host_Version, Loans, Rows_Posted, Left_Out, " +
                     std::string(column_exists(db, "LIQUIDATION_RUNS", "Decimals") ? "Decimals" : "NULL") +
                     " FROM LIQUIDATION_RUNS WHERE PERIODO = ?1 ORDER BY RUN");
  runs.bind(1, std::string_view(period));
  while (runs.step()) {
    sqlite3_stmt* s = runs.get();
    RunRecord r;
    r.run = sqlite3_column_int64(s, 0);
    r.period = period;
    // NULL means that the run covered the whole period, so employee stays unset instead of
    // becoming an empty text.
    if (sqlite3_column_type(s, 1) != SQLITE_NULL) r.employee = text_of(s, 1);
    r.committed_at = text_of(s, 2);
    r.module_path = text_of(s, 3);
    r.module_bytes = static_cast<std::uint64_t>(sqlite3_column_int64(s, 4));
    r.module_sha256 = text_of(s, 5);
    r.module_version = text_of(s, 6);
    r.host_version = text_of(s, 7);
    r.loans = static_cast<std::size_t>(sqlite3_column_int64(s, 8));
    r.rows = static_cast<std::size_t>(sqlite3_column_int64(s, 9));
    r.left_out = static_cast<std::size_t>(sqlite3_column_int64(s, 10));
    // SQLite reads NULL as the integer 0, which would pass for a currency without decimals; the
    // type test keeps an unrecorded value apart from that.
    if (sqlite3_column_type(s, 11) == SQLITE_INTEGER) r.decimals = static_cast<int>(sqlite3_column_int64(s, 11));
    records.push_back(std::move(r));
  }
  if (records.empty() || !table_exists(db, "LIQUIDATION_TOTALS")) return records;
  Statement totals(db.handle(),
                   "SELECT CONCEPTO, Rows_Posted, Total, " +
                       std::string(column_exists(db, "LIQUIDATION_TOTALS", "Payable") ? "Payable" : "NULL") +
                       " FROM LIQUIDATION_TOTALS WHERE RUN = ?1 ORDER BY CONCEPTO COLLATE BINARY");
  for (auto& r : records) {
    // SQLite refuses to bind to a statement that has been stepped and not reset. Before the first
    // run the reset has no effect.
    totals.reset();
    totals.bind(1, r.run);
    while (totals.step()) {
      r.totals.push_back({text_of(totals.get(), 0), static_cast<std::size_t>(sqlite3_column_int64(totals.get(), 1)),
                          sqlite3_column_double(totals.get(), 2), std::nullopt});
      // The total was added with payable unset and gets a figure only if one was stored, so an
      // unknown amount is not shown as 0.
      if (sqlite3_column_type(totals.get(), 3) == SQLITE_INTEGER)
        r.totals.back().payable = sqlite3_column_int64(totals.get(), 3);
    }
  }
  return records;
}

}  // namespace cuopr::refhost
