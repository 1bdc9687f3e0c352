/*
 * Reads back the stored results of a period on the caller's connection. Rows of RESULTS stream in
 * batches through a cursor, while headings, periods and run records are gathered whole. The cursor
 * needs an open transaction, and the connection must outlive the PgStoredRows that uses it.
 * Queries here return binary values, which the pg_values functions decode.
 */
#include "refhost/store/postgres/pg_stored_results.h"

#include <cmath>

#include "refhost/store/postgres/pg_row_check.h"
#include "refhost/store/postgres/pg_schema_check.h"
#include "refhost/store/postgres/pg_values.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// Bounds the rows held in memory at once, and a batch shorter than this marks the end of the
// cursor.
constexpr int kRowsAFetch = 20000;

// NULL and the empty text read alike here; callers that must tell them apart test null() first.
std::string text_of(const PgResult& r, int row, int column) {
  return r.null(row, column) ? std::string() : std::string(r.bytes(row, column));
}

std::string date_of(const PgResult& r, int row, int column) {
  return r.null(row, column) ? std::string() : pg_date_text(pg_date_days(r.bytes(row, column)));
}

// Holds one batch and a position in it. The cursor's name is fixed, so a connection can carry only
// one of these objects at a time.
class PgStoredRows : public StoredRows {
public:
  PgStoredRows(PgConnection& c, const std::string& period) : c_(c), period_(period) {
    // The collation C sorts employees and loans by their bytes whatever the database's collation,
    // so the order is the same on every server. NO SCROLL suffices because next() only moves
    // forward.
    c_.exec(
        "DECLARE cuopr_stored NO SCROLL CURSOR FOR SELECT EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor FROM RESULTS "
        "WHERE PERIODO = " +
        sql_quoted(period_) + " ORDER BY EMPLEADO COLLATE \"C\", N_PRESTAMO COLLATE \"C\", SEQ");
  }
  // Closing frees the cursor's name for the next reader on this connection. A destructor must not
  // throw, so a failed CLOSE is swallowed.
  ~PgStoredRows() override {
    try {
      c_.exec("CLOSE cuopr_stored");
    } catch (...) {
      // The transaction that the cursor lived in has failed; it ends with the store.
    }
  }

  bool next(StoredRow& row) override {
    // rows_ holds no result before the first call, so that call fetches as well.
    if (rows_.get() == nullptr || next_ >= rows_.rows()) {
      if (done_) return false;
      rows_ = c_.query("FETCH " + std::to_string(kRowsAFetch) + " FROM cuopr_stored");
      next_ = 0;
      // With 45000 rows the batches are 20000, 20000 and 5000, and the third sets done_. With
      // exactly 40000 the third batch is empty, and the next line ends the reading.
      done_ = rows_.rows() < kRowsAFetch;
      if (rows_.rows() == 0) return false;
    }
    const int r = next_++;
    // All five columns are tested before the first is copied, so a NULL leaves the caller's row as
    // it was.
    for (int column = 0; column < 5; ++column)
      if (rows_.null(r, column)) fault(r, column, "no value");
    row.employee = std::string(rows_.bytes(r, 0));
    row.loan = std::string(rows_.bytes(r, 1));
    row.seq = pg_integer(rows_.bytes(r, 2));
    row.concept_code = std::string(rows_.bytes(r, 3));
    row.amount = pg_float8(rows_.bytes(r, 4));
    // A double precision column can hold NaN and the infinities, which would spoil any sum they
    // enter.
    if (!std::isfinite(row.amount)) fault(r, 4, "no finite number");
    return true;
  }

private:
  [[noreturn]] void fault(int r, int column, const std::string& problem) {
    // The same index picks the name here and the value in the result, so this list must keep the
    // order of the cursor's SELECT.
    static const char* const kColumns[] = {"EMPLEADO", "N_PRESTAMO", "SEQ", "CONCEPTO", "Valor"};
    throw StoredRowFault("RESULTS (PERIODO " + sql_quoted(period_) + ", EMPLEADO " + pg_literal(rows_, r, 0) +
                         ", N_PRESTAMO " + pg_literal(rows_, r, 1) + ", SEQ " + pg_literal(rows_, r, 2) + ") " +
                         kColumns[column] + " = " + pg_literal(rows_, r, column) + ": " + problem);
  }

  PgConnection& c_;
  std::string period_;
  PgResult rows_;
  int next_ = 0;
  bool done_ = false;
};

}  // namespace

std::optional<PeriodHeading> pg_read_period_heading(PgConnection& c, const std::string& period) {
  PgParams params;
  params.text(period);
  // When a period has several rows in CPR, ctid order takes the one that lies first in the table.
  const PgResult r = c.query("SELECT TNM, F_Ini, F_Fin FROM CPR WHERE PERIODO = $1 ORDER BY ctid LIMIT 1", params);
  if (r.rows() == 0) return std::nullopt;
  return PeriodHeading{period, text_of(r, 0, 0), date_of(r, 0, 1), date_of(r, 0, 2)};
}

std::vector<std::string> pg_stored_periods(PgConnection& c) {
  // ORDER BY 1 sorts the output column, which carries the collation C, so periods come in byte
  // order.
  const PgResult r = c.query("SELECT DISTINCT PERIODO COLLATE \"C\" FROM RESULTS ORDER BY 1");
  std::vector<std::string> periods;
  for (int i = 0; i < r.rows(); ++i) periods.push_back(text_of(r, i, 0));
  return periods;
}

std::unique_ptr<StoredRows> pg_read_stored_rows(PgConnection& c, const std::string& period) {
  return std::make_unique<PgStoredRows>(c, period);
}

// Gathers the period's runs first and then asks for the totals of each run with a query of its
// own.
std::vector<RunRecord> pg_read_run_records(PgConnection& c, const std::string& period) {
  std::vector<RunRecord> records;
  // Querying a missing table would fail and abort the transaction, so its existence is asked
  // first; without it there are no records.
  if (!pg_table_exists(c, "LIQUIDATION_RUNS")) return records;
  PgParams params;
  params.text(period);
  const PgResult runs = c.query(
      "SELECT RUN, EMPLEADO, Committed_At, Module, Module_Bytes, Module_SHA256, Module_Version, Host_Version, Loans, "
      "Rows_Posted, Left_Out FROM LIQUIDATION_RUNS WHERE PERIODO = $1 ORDER BY RUN",
      params);
  for (int i = 0; i < runs.rows(); ++i) {
    RunRecord r;
    r.run = pg_integer(runs.bytes(i, 0));
    r.period = period;
    // A NULL leaves the field at its default instead of storing an empty text.
    if (!runs.null(i, 1)) r.employee = text_of(runs, i, 1);
    r.committed_at = text_of(runs, i, 2);
    r.module_path = text_of(runs, i, 3);
    r.module_bytes = static_cast<std::uint64_t>(pg_integer(runs.bytes(i, 4)));
    r.module_sha256 = text_of(runs, i, 5);
    r.module_version = text_of(runs, i, 6);
    r.host_version = text_of(runs, i, 7);
    r.loans = static_cast<std::size_t>(pg_integer(runs.bytes(i, 8)));
    r.rows = static_cast<std::size_t>(pg_integer(runs.bytes(i, 9)));
    r.left_out = static_cast<std::size_t>(pg_integer(runs.bytes(i, 10)));
    records.push_back(std::move(r));
  }
  // Without the totals table the records are still returned, with empty totals.
  if (records.empty() || !pg_table_exists(c, "LIQUIDATION_TOTALS")) return records;
  for (auto& r : records) {
    PgParams run;
    run.text(std::to_string(r.run));
    const PgResult totals = c.query(
        "SELECT CONCEPTO, Rows_Posted, Total FROM LIQUIDATION_TOTALS WHERE RUN = $1 ORDER BY CONCEPTO COLLATE \"C\"",
        run);
    for (int i = 0; i < totals.rows(); ++i)
      r.totals.push_back({text_of(totals, i, 0), static_cast<std::size_t>(pg_integer(totals.bytes(i, 1))),
                          pg_float8(totals.bytes(i, 2))});
  }
  return records;
}

}  // namespace cuopr::refhost
