/*
 * Reads what is stored for a period: its heading, its result rows, and the records of its runs
 * with their totals. SqliteStoredRows hands out the rows one at a time from an open statement, so
 * the database must outlive it; it checks the storage types and throws StoredRowFault for a value
 * that does not fit. The other functions read to the end of what they need and return copies.
 */
#include "refhost/store/sqlite/stored_results.h"

#include <cmath>
#include <stdexcept>

#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// Copies the text, because the view of a column ends with the next step of the statement.
std::string text_of(sqlite3_stmt* s, int column) { return std::string(column_text(s, column)); }

class SqliteStoredRows : public StoredRows {
public:
  // COLLATE BINARY orders by bytes whatever collation the columns declare, so "B" comes before
  // "a". Rows of one loan follow one another by SEQ.
  SqliteStoredRows(Database& db, const std::string& period)
      : period_(period),
        rows_(db.handle(),
              "SELECT EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor FROM RESULTS WHERE PERIODO = ?1"
              " ORDER BY EMPLEADO COLLATE BINARY, N_PRESTAMO COLLATE BINARY, SEQ") {
    // Bound from the member and not from the argument, which may be gone by the time the first row
    // is read.
    rows_.bind(1, std::string_view(period_));
  }

  bool next(StoredRow& row) override {
    if (!rows_.step()) return false;
    sqlite3_stmt* s = rows_.get();
    // The types are checked before a value is read as text, since sqlite3_column_text may convert
    // the value and the type is undefined after that. A fault can leave the caller's row partly
    // filled.
    for (int column : {0, 1, 3})
      if (sqlite3_column_type(s, column) != SQLITE_TEXT) fault(column, "no text");
    if (sqlite3_column_type(s, 2) != SQLITE_INTEGER) fault(2, "no whole number");
    row.employee = text_of(s, 0);
    row.loan = text_of(s, 1);
    row.seq = sqlite3_column_int64(s, 2);
    row.concept_code = text_of(s, 3);
    const int type = sqlite3_column_type(s, 4);
    // Whole amounts may come as integers and are read as doubles. An amount kept as the text "nan"
    // or "inf" stops here; an infinite REAL passes and stops at the isfinite test.
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) fault(4, "no number");
    row.amount = sqlite3_column_double(s, 4);
    if (!std::isfinite(row.amount)) fault(4, "no finite number");
    return true;
  }

private:
  // Names the row by its key and shows the offending value: a NULL in Valor ends the message with
  // "Valor = NULL: no number". The conversions to text do no harm here, because the row is given
  // up.
  [[noreturn]] void fault(int column, const std::string& problem) {
    sqlite3_stmt* s = rows_.get();
    // In the order of the SELECT list, since the column number indexes both.
    static const char* const kColumns[] = {"EMPLEADO", "N_PRESTAMO", "SEQ", "CONCEPTO", "Valor"};
    const unsigned char* value = sqlite3_column_text(s, column);
    const std::string shown = value == nullptr ? "NULL" : sql_quoted(text_of(s, column));
    throw StoredRowFault("RESULTS (PERIODO " + sql_quoted(period_) + ", EMPLEADO " + sql_quoted(text_of(s, 0)) +
                         ", N_PRESTAMO " + sql_quoted(text_of(s, 1)) + ", SEQ " + text_of(s, 2) + ") " +
                         kColumns[column] + " = " + shown + ": " + problem);
  }

  std::string period_;
  Statement rows_;
};

}  // namespace

std::optional<PeriodHeading> read_period_heading(Database& db, const std::string& period) {
  // If a period has several rows in CPR, the one with the lowest rowid is taken; with none the
  // result is nullopt.
  Statement cpr(db.handle(), "SELECT TNM, F_Ini, F_Fin FROM CPR WHERE PERIODO = ?1 ORDER BY rowid LIMIT 1");
  cpr.bind(1, std::string_view(period));
  if (!cpr.step()) return std::nullopt;
  return PeriodHeading{period, text_of(cpr.get(), 0), text_of(cpr.get(), 1), text_of(cpr.get(), 2)};
}

std::vector<std::string> stored_periods(Database& db) {
  std::vector<std::string> periods;
  // Periods come from RESULTS alone, so a period whose runs posted no rows is not listed.
  Statement distinct(db.handle(), "SELECT DISTINCT PERIODO FROM RESULTS ORDER BY PERIODO COLLATE BINARY");
  while (distinct.step()) periods.push_back(text_of(distinct.get(), 0));
  return periods;
}

std::unique_ptr<StoredRows> read_stored_rows(Database& db, const std::string& period) {
  return std::make_unique<SqliteStoredRows>(db, period);
}

std::vector<RunRecord> read_run_records(Database& db, const std::string& period) {
  std::vector<RunRecord> records;
  // A database without this table gives an empty list; preparing the SELECT on it would fail.
  if (!table_exists(db, "LIQUIDATION_RUNS")) return records;
  Statement runs(db.handle(),
                 "SELECT RUN, EMPLEADO, Committed_At, Module, Module_Bytes, Module_SHA256, Module_Version,"
                 " Host_Version, Loans, Rows_Posted, Left_Out FROM LIQUIDATION_RUNS WHERE PERIODO = ?1 ORDER BY RUN");
  runs.bind(1, std::string_view(period));
  while (runs.step()) {
    sqlite3_stmt* s = runs.get();
    RunRecord r;
    // The column numbers below follow the SELECT list, so a column added there in the middle
    // shifts those after it.
    r.run = sqlite3_column_int64(s, 0);
    r.period = period;
    // A NULL leaves employee as RunRecord sets it up, which keeps it apart from a stored empty
    // text.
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
    records.push_back(std::move(r));
  }
  // Without the totals table the records are returned with their totals empty, as they also are
  // for a run that has no rows there.
  if (records.empty() || !table_exists(db, "LIQUIDATION_TOTALS")) return records;
  Statement totals(db.handle(),
                   "SELECT CONCEPTO, Rows_Posted, Total FROM LIQUIDATION_TOTALS WHERE RUN = ?1"
                   " ORDER BY CONCEPTO COLLATE BINARY");
  for (auto& r : records) {
    // One prepared statement serves all the runs. It has to be reset before the next run number is
    // bound, and on the first pass the reset changes nothing.
    totals.reset();
    totals.bind(1, r.run);
    while (totals.step())
      r.totals.push_back({text_of(totals.get(), 0), static_cast<std::size_t>(sqlite3_column_int64(totals.get(), 1)),
                          sqlite3_column_double(totals.get(), 2)});
  }
  return records;
}

}  // namespace cuopr::refhost
