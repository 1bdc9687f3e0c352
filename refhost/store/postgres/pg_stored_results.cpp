/*
 * Reads a period's stored results back, together with the settings and names that go with them.
 * Small tables are read whole, while the rows of RESULTS come in batches through a server-side
 * cursor that lives in the caller's open transaction. Tables and columns that a database may lack
 * are probed first, and a default or a constant in the SELECT takes their place, so the decoding
 * by column number stays the same. The number of decimals is read before the cursor opens, because
 * rows without Payable need it. Cells arrive in binary form and are decoded by the functions of
 * pg_values.h.
 */
#include "refhost/store/postgres/pg_stored_results.h"

#include <cmath>

#include "refhost/store/postgres/pg_row_check.h"
#include "refhost/store/postgres/pg_schema.h"
#include "refhost/store/postgres/pg_schema_check.h"
#include "refhost/store/postgres/pg_values.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// The size of a batch, and also the test for the end: a FETCH that brings fewer rows has exhausted
// the cursor.
constexpr int kRowsAFetch = 20000;

std::string text_of(const PgResult& r, int row, int column) {
  return r.null(row, column) ? std::string() : std::string(r.bytes(row, column));
}

// The date goes through the count of days and comes out in the server's ISO form; NULL becomes an
// empty text.
std::string date_of(const PgResult& r, int row, int column) {
  return r.null(row, column) ? std::string() : pg_date_text(pg_date_days(r.bytes(row, column)));
}

// A RESULTS of an earlier host has no Payable: its rows pay what their Valor rounds to.
class PgStoredRows : public StoredRows {
public:
  // The cursor has a fixed name and is declared without HOLD, so it needs an open transaction, and
  // a connection can serve one such reader at a time: a second DECLARE fails until the first
  // reader is destroyed.
  PgStoredRows(PgConnection& c, const std::string& period, int decimals)
      : c_(c), period_(period), with_payable_(pg_column_exists(c, "RESULTS", "Payable")), decimals_(decimals) {
    // Without the column, a constant 0 stands in sixth place, which keeps the column numbers and
    // the NULL check of next() valid for both forms. The "C" collation orders the rows byte by
    // byte, whatever the locale of the database.
    c_.exec(
        std::string("DECLARE cuopr_stored NO SCROLL CURSOR FOR SELECT EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor, ") +
        (with_payable_ ? "Payable" : "0") + " FROM RESULTS WHERE PERIODO = " + sql_quoted(period_) +
        " ORDER BY EMPLEADO COLLATE \"C\", N_PRESTAMO COLLATE \"C\", SEQ");
  }
  // CLOSE frees the name for the next reader. It may throw, and an exception that left a
  // destructor would end the program.
  ~PgStoredRows() override {
    try {
      c_.exec("CLOSE cuopr_stored");
    } catch (...) {
      // The transaction that the cursor lived in has failed; it ends with the store.
    }
  }

  // Fills the caller's row in place and returns false once the cursor is exhausted. A cell that
  // cannot be used throws StoredRowFault, possibly after some fields of the row were already
  // overwritten.
  bool next(StoredRow& row) override {
    // The null result is the state before the first FETCH; afterwards a new batch is needed once
    // next_ has passed the last row.
    if (rows_.get() == nullptr || next_ >= rows_.rows()) {
      if (done_) return false;
      rows_ = c_.query("FETCH " + std::to_string(kRowsAFetch) + " FROM cuopr_stored");
      next_ = 0;
      // 45000 rows come as 20000, 20000 and 5000, and the short third batch saves a fourth FETCH.
      // Exactly 40000 rows take a third FETCH that brings none, which the test below turns into
      // the end.
      done_ = rows_.rows() < kRowsAFetch;
      if (rows_.rows() == 0) return false;
    }
    const int r = next_++;
    // Checked before anything is decoded, since the bytes of a NULL cell hold no value.
    for (int column = 0; column < 6; ++column)
      if (rows_.null(r, column)) fault(r, column, "no value");
    row.employee = std::string(rows_.bytes(r, 0));
    row.loan = std::string(rows_.bytes(r, 1));
    row.seq = pg_integer(rows_.bytes(r, 2));
    row.concept_code = std::string(rows_.bytes(r, 3));
    row.amount = pg_float8(rows_.bytes(r, 4));
    // A float8 column can hold NaN and the infinities; they stop here, before any conversion to
    // minor units.
    if (!std::isfinite(row.amount)) fault(r, 4, "no finite number");
    if (with_payable_) {
      row.payable = pg_integer(rows_.bytes(r, 5));
    } else {
      const std::optional<std::int64_t> payable = payable_minor_units(row.amount, decimals_);
      if (!payable) fault(r, 4, "too large to pay in whole minor units");
      row.payable = *payable;
    }
    return true;
  }

private:
  // Names the row by its key so that it can be found in the table. The index r counts within the
  // current batch, so this works only before the next FETCH replaces rows_.
  [[noreturn]] void fault(int r, int column, const std::string& problem) {
    static const char* const kColumns[] = {"EMPLEADO", "N_PRESTAMO", "SEQ", "CONCEPTO", "Valor", "Payable"};
    throw StoredRowFault("RESULTS (PERIODO " + sql_quoted(period_) + ", EMPLEADO " + pg_literal(rows_, r, 0) +
                         ", N_PRESTAMO " + pg_literal(rows_, r, 1) + ", SEQ " + pg_literal(rows_, r, 2) + ") " +
                         kColumns[column] + " = " + pg_literal(rows_, r, column) + ": " + problem);
  }

  PgConnection& c_;
  std::string period_;
  bool with_payable_;
  int decimals_;
  // The current batch; next_ is the index in it of the row to hand out next, and done_ says that
  // no further FETCH is needed.
  PgResult rows_;
  int next_ = 0;
  bool done_ = false;
};

}  // namespace

std::optional<PeriodHeading> pg_read_period_heading(PgConnection& c, const std::string& period) {
  PgParams params;
  params.text(period);
  // If several rows hold the period, ctid order picks the one stored first in the table.
  const PgResult r = c.query("SELECT TNM, F_Ini, F_Fin FROM CPR WHERE PERIODO = $1 ORDER BY ctid LIMIT 1", params);
  if (r.rows() == 0) return std::nullopt;
  return PeriodHeading{period, text_of(r, 0, 0), date_of(r, 0, 1), date_of(r, 0, 2)};
}

std::vector<std::string> pg_stored_periods(PgConnection& c) {
  // Sorted byte by byte; a NULL PERIODO would come last, as an empty text.
  const PgResult r = c.query("SELECT DISTINCT PERIODO COLLATE \"C\" FROM RESULTS ORDER BY 1");
  std::vector<std::string> periods;
  for (int i = 0; i < r.rows(); ++i) periods.push_back(text_of(r, i, 0));
  return periods;
}

std::unique_ptr<StoredRows> pg_read_stored_rows(PgConnection& c, const std::string& period) {
  // The settings are read first, so a bad one throws before a cursor is declared.
  return std::make_unique<PgStoredRows>(c, period, pg_read_money_settings(c).decimals);
}

// For a missing table to_regclass gives NULL, which equals no attrelid, so the answer is false and
// not an error. System columns have numbers below 1, and dropped columns stay in the catalog with
// a flag, hence the last two conditions. The comparison with "t" relies on the text form of the
// result.
bool pg_column_exists(PgConnection& c, const std::string& table, const std::string& column) {
  PgParams params;
  params.text(pg_folded(table)).text(pg_folded(column));
  return c.query(
              "SELECT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = to_regclass($1) AND attname = $2 "
              "AND attnum > 0 AND NOT attisdropped)",
              params, false)
             .bytes(0, 0) == "t";
}

MoneySettings pg_read_money_settings(PgConnection& c) {
  MoneySettings settings;
  if (!pg_table_exists(c, "HOST_SETTINGS")) return settings;
  const PgResult rows = c.query("SELECT NOMBRE, VALOR FROM HOST_SETTINGS ORDER BY ctid");
  // The first setting with a problem ends the read with an exception; nothing is returned in part.
  for (int i = 0; i < rows.rows(); ++i)
    if (const auto problem = take_money_setting(settings, rows.bytes(i, 0), rows.bytes(i, 1)))
      throw std::runtime_error("HOST_SETTINGS: " + *problem);
  return settings;
}

ConceptNames pg_read_concept_names(PgConnection& c) {
  ConceptNames names;
  if (!pg_table_exists(c, "CONCEPTS")) return names;
  const PgResult rows = c.query("SELECT CONCEPTO, NOMBRE, TIPO FROM CONCEPTS ORDER BY ctid");
  // For a CONCEPTO that occurs twice, the row later in ctid order replaces the earlier one.
  for (int i = 0; i < rows.rows(); ++i)
    names[std::string(rows.bytes(i, 0))] = {std::string(rows.bytes(i, 1)), std::string(rows.bytes(i, 2))};
  return names;
}

// Reads the runs first, then the totals of each run with a query of its own. Without the table of
// runs the list is empty; without the table of totals the records come back with no totals.
std::vector<RunRecord> pg_read_run_records(PgConnection& c, const std::string& period) {
  std::vector<RunRecord> records;
  if (!pg_table_exists(c, "LIQUIDATION_RUNS")) return records;
  PgParams params;
  params.text(period);
  // A missing Decimals column becomes a NULL of the same type, so column 11 exists either way and
  // the field stays unset.
  const PgResult runs = c.query(
      "SELECT RUN, EMPLEADO, Committed_At, Module, Module_Bytes, Module_SHA256, Module_Version, Host_Version, Loans, "
      "Rows_Posted, Left_Out, " +
          std::string(pg_column_exists(c, "LIQUIDATION_RUNS", "Decimals") ? "Decimals" : "NULL::integer") +
          " FROM LIQUIDATION_RUNS WHERE PERIODO = $1 ORDER BY RUN",
      params);
  for (int i = 0; i < runs.rows(); ++i) {
    RunRecord r;
    r.run = pg_integer(runs.bytes(i, 0));
    r.period = period;
    // Left unset for NULL, so that no employee and an empty text stay distinct.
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
    if (!runs.null(i, 11)) r.decimals = static_cast<int>(pg_integer(runs.bytes(i, 11)));
    records.push_back(std::move(r));
  }
  if (records.empty() || !pg_table_exists(c, "LIQUIDATION_TOTALS")) return records;
  const std::string payable_total = pg_column_exists(c, "LIQUIDATION_TOTALS", "Payable") ? "Payable" : "NULL::bigint";
  for (auto& r : records) {
    PgParams run;
    run.text(std::to_string(r.run));
    const PgResult totals = c.query("SELECT CONCEPTO, Rows_Posted, Total, " + payable_total +
                                        " FROM LIQUIDATION_TOTALS WHERE RUN = $1 ORDER BY CONCEPTO COLLATE \"C\"",
                                    run);
    for (int i = 0; i < totals.rows(); ++i) {
      r.totals.push_back({text_of(totals, i, 0), static_cast<std::size_t>(pg_integer(totals.bytes(i, 1))),
                          pg_float8(totals.bytes(i, 2)), std::nullopt});
      // The total is added without a payable amount, which is set only where the database holds
      // one; a missing column reads as NULL here.
      if (!totals.null(i, 3)) r.totals.back().payable = pg_integer(totals.bytes(i, 3));
    }
  }
  return records;
}

}  // namespace cuopr::refhost
