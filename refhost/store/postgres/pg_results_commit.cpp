/*
 * Replaces the rows that RESULTS holds for a run's scope and writes two MSP fields back, in one
 * transaction. The constructor takes the locks, makes the checks, moves the old rows to the
 * history and leaves a COPY open. Then add feeds each loan's rows to that COPY and gathers the
 * write-back in memory, and record_run and commit first end the COPY, since the connection takes
 * no other statement while it lasts. The order of calls is therefore add for the loans,
 * record_run, commit. An exception on the way leaves the transaction uncommitted.
 */
#include "refhost/store/postgres/pg_results_commit.h"

#include <stdexcept>

#include "refhost/session/date_text.h"
#include "refhost/store/postgres/pg_change_check.h"
#include "refhost/store/postgres/pg_period_close.h"
#include "refhost/store/postgres/pg_row_check.h"
#include "refhost/store/postgres/pg_run_history.h"
#include "refhost/store/postgres/pg_schema.h"
#include "refhost/store/postgres/pg_schema_check.h"
#include "refhost/store/postgres/pg_stored_results.h"
#include "refhost/store/postgres/pg_text_forms.h"
#include "refhost/store/postgres/pg_values.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// COPY text gathers to about this size before it is sent, so that many short rows share one send.
constexpr std::size_t kSendBytes = 256 * 1024;
constexpr std::int32_t kLockClass = 0x43554F50;  // "CUOP"

std::string list_of(const std::vector<std::string>& tables) {
  std::string out;
  for (const auto& t : tables) out += (out.empty() ? "" : ", ") + t;
  return out;
}

// The tables of an earlier host gain the columns that later hosts added: RESULTS.Payable, each
// row filled from its Valor, and the run records' minor unit and payable totals (NULL in the
// records before). An ALTER TABLE waits for every lock on its table: the run's snapshot, whose
// reads are done and checked by now, lets go of its own first.
void add_later_columns(PgConnection& c, PgConnection& snapshot) {
  // Each table is looked at by itself, since one may lack its column while another has it. A
  // run-record table that does not exist yet needs no ALTER TABLE: record_run creates it.
  const bool results = !pg_column_exists(c, "RESULTS", "Payable");
  const bool runs = pg_table_exists(c, "LIQUIDATION_RUNS") && !pg_column_exists(c, "LIQUIDATION_RUNS", "Decimals");
  const bool totals = pg_table_exists(c, "LIQUIDATION_TOTALS") && !pg_column_exists(c, "LIQUIDATION_TOTALS", "Payable");
  if (!results && !runs && !totals) return;
  // Both connections belong to this process. Were the snapshot to keep its read locks, the ALTER
  // TABLE would wait for a transaction that nothing here could end. The new transaction reads a
  // later state of the database, so the comparison with the run's snapshot has to come before
  // this.
  snapshot.exec("ROLLBACK");
  snapshot.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  if (runs) c.exec("ALTER TABLE LIQUIDATION_RUNS ADD COLUMN Decimals integer");
  if (totals) c.exec("ALTER TABLE LIQUIDATION_TOTALS ADD COLUMN Payable bigint");
  if (!results) return;
  const int decimals = pg_read_money_settings(c).decimals;
  // Added without NOT NULL, because the rows already there have no value yet; the constraint
  // follows once they are filled.
  c.exec("ALTER TABLE RESULTS ADD COLUMN Payable bigint");
  const PgResult rows = c.query("SELECT PERIODO, EMPLEADO, N_PRESTAMO, SEQ, Valor FROM RESULTS");
  // One array per column, kept in step by position: unnest joins the n-th elements into one row,
  // so that a single UPDATE fills the whole table.
  std::string periods, employees, numbers, seqs, payables;
  for (int i = 0; i < rows.rows(); ++i) {
    const double amount = pg_float8(rows.bytes(i, 4));
    const std::optional<std::int64_t> payable = payable_minor_units(amount, decimals);
    if (!payable)
      throw std::runtime_error("RESULTS (PERIODO " + pg_literal(rows, i, 0) + ", EMPLEADO " + pg_literal(rows, i, 1) +
                               ", N_PRESTAMO " + pg_literal(rows, i, 2) +
                               ") has a Valor that cannot be paid in whole minor units; Payable cannot be filled "
                               "from it");
    put_array_element(periods, rows.bytes(i, 0));
    put_array_element(employees, rows.bytes(i, 1));
    put_array_element(numbers, rows.bytes(i, 2));
    seqs += (seqs.empty() ? "" : ",") + std::to_string(pg_integer(rows.bytes(i, 3)));
    payables += (payables.empty() ? "" : ",") + std::to_string(*payable);
  }
  PgParams fill;
  fill.text("{" + periods + "}").text("{" + employees + "}").text("{" + numbers + "}");
  fill.text("{" + seqs + "}").text("{" + payables + "}");
  c.query(
      "UPDATE RESULTS SET Payable = w.p FROM unnest($1::text[], $2::text[], $3::text[], $4::integer[], "
      "$5::bigint[]) AS w(pe, e, n, s, p) WHERE RESULTS.PERIODO = w.pe AND RESULTS.EMPLEADO = w.e AND "
      "RESULTS.N_PRESTAMO = w.n AND RESULTS.SEQ = w.s",
      fill);
  c.exec("ALTER TABLE RESULTS ALTER COLUMN Payable SET NOT NULL");
}

}  // namespace

// Hashes the period's bytes to 32 bits for the second key. Two periods with the same hash share a
// lock, so one is refused as busy while the other commits; no data depends on the hash. An empty
// period keeps the starting value 2166136261, which as a signed number is -2128831035.
std::pair<std::int32_t, std::int32_t> period_lock_key(const std::string& period) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : period) {
    // Through an unsigned byte: a signed char above 0x7F would extend its sign and change the
    // upper 24 bits of the hash as well.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return {kLockClass, static_cast<std::int32_t>(hash)};
}

PgResultsCommit::PgResultsCommit(const std::string& uri, const PgSession& session, PgConnection& snapshot,
                                 std::uint64_t snapshot_xmin, const std::vector<std::string>& tables,
                                 const PayrollScope& scope, const std::vector<Loan>& left_out)
    : c_(uri, session), period_(scope.period) {
  // At READ COMMITTED each statement sees what was committed before it began. The comparison after
  // the table locks thus sees the writers that were waited for, which a snapshot taken at the
  // first query would hide.
  c_.exec("BEGIN ISOLATION LEVEL READ COMMITTED");
  const auto [lock_class, lock_key] = period_lock_key(period_);
  PgParams key;
  key.text(std::to_string(lock_class)).text(std::to_string(lock_key));
  // Tries without waiting, and the server frees the lock when the transaction ends, however it
  // ends. The answer comes as text, hence the comparison with "t".
  const PgResult locked = c_.query("SELECT pg_try_advisory_xact_lock($1::integer, $2::integer)", key, false);
  if (locked.bytes(0, 0) != "t")
    throw StorePeriodBusy("PERIODO " + sql_quoted(period_) + " is being committed by another run at this moment");
  // Writers wait from here to the commit; readers do not.
  c_.exec_waiting("LOCK TABLE " + list_of(tables) + " IN SHARE ROW EXCLUSIVE MODE",
                  "waiting for other connections that write to the tables, to commit");
  // Compared only now that writers are shut out: a change made between an earlier comparison and
  // the lock would go unnoticed.
  const std::vector<std::string> changed = pg_tables_changed(snapshot, c_, snapshot_xmin, tables);
  if (!changed.empty())
    throw StoreChanged("since the run read the data, another connection has changed " + list_of(changed));
  if (const auto closed = pg_close_in_force(c_, period_))
    throw StorePeriodClosed("PERIODO " + sql_quoted(period_) + " was closed at " + closed->closed_at + " by " +
                            closed->closed_by);

  // After the comparison, because this may restart the snapshot's transaction, and before the
  // history and the COPY, which both name Payable.
  add_later_columns(c_, snapshot);
  std::string left_employees, left_numbers;
  for (const Loan& loan : left_out) {
    put_array_element(left_employees, loan.employee);
    put_array_element(left_numbers, loan.number);
  }
  // Parameters shared by the statements below: $1 the period, $2 the employee or NULL for all of
  // them, $3 and $4 the employees and numbers of the loans left out, paired by position.
  const auto scope_params = [&] {
    PgParams params;
    params.text(period_);
    if (scope.employee)
      params.text(*scope.employee);
    else
      params.null();
    params.text("{" + left_employees + "}").text("{" + left_numbers + "}");
    return params;
  };
  // With no loan left out the arrays are empty, the IN is false for each row, and its negation
  // takes the whole scope.
  const std::string of_a_loan_left_out = "(EMPLEADO, N_PRESTAMO) IN (SELECT * FROM unnest($3::text[], $4::text[]))";
  const std::string scope_rows = "FROM RESULTS WHERE PERIODO = $1 AND ($2::text IS NULL OR EMPLEADO = $2) AND ";
  // The rows replaced are kept in the history with the run that replaces them.
  pg_create_history_tables(c_);
  PgParams keep = scope_params();
  // The history needs the number before the run is recorded. record_run works it out again as the
  // highest RUN plus one, and the two must agree for a revert to find these rows.
  keep.text(std::to_string(pg_next_run_number(c_)));
  // Copied before the DELETE, which takes out the rows of the same condition.
  c_.query(
      "INSERT INTO RESULTS_HISTORY (RUN, Taken_By, PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor, Payable) "
      "SELECT $5::bigint, 'commit', PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor, Payable " +
          scope_rows + "NOT " + of_a_loan_left_out,
      keep);
  PgParams remove = scope_params();
  const PgResult removed = c_.query("DELETE " + scope_rows + "NOT " + of_a_loan_left_out, remove);
  counts_.rows_replaced = std::stoull(PQcmdTuples(removed.get()));
  if (!left_out.empty()) {
    PgParams kept = scope_params();
    const PgResult count = c_.query("SELECT count(*) " + scope_rows + of_a_loan_left_out, kept, false);
    counts_.rows_kept = std::stoull(std::string(count.bytes(0, 0)));
  }
  // The connection stays in this COPY until end_rows. The column order here is the order in which
  // add writes its fields.
  c_.copy_begin("COPY RESULTS (PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor, Payable) FROM STDIN");
}

PgResultsCommit::~PgResultsCommit() = default;

void PgResultsCommit::send_rows() {
  c_.copy_put(rows_);
  rows_.clear();
}

// Writes one COPY line for each row of the loan, tab-separated, with SEQ counted from 1: three
// rows get 1, 2 and 3. A loan without rows adds no line but can still have its MSP fields written
// back.
void PgResultsCommit::add(const Loan& loan, const LoanResult& r) {
  for (std::size_t seq = 0; seq < r.rows.size(); ++seq) {
    put_copy_text(rows_, period_);
    rows_ += '\t';
    put_copy_text(rows_, loan.employee);
    rows_ += '\t';
    put_copy_text(rows_, loan.number);
    rows_ += '\t' + std::to_string(seq + 1) + '\t';
    put_copy_text(rows_, r.rows[seq].concept_code);
    rows_ += '\t' + pg_amount_text(r.rows[seq].amount) + '\t' + std::to_string(r.rows[seq].payable) + '\n';
    ++counts_.rows_stored;
  }
  if (rows_.size() >= kSendBytes) send_rows();
  // A loan whose fields the module did not fill keeps its MSP row as it is.
  if (!r.msp_filled) return;
  put_array_element(employees_, loan.employee);
  put_array_element(numbers_, loan.number);
  // Four zero bytes stand for no date and become NULL. The element is still added, since a missing
  // one would shift the dates of the later loans against their keys.
  if (r.f_ult_int == DateBytes{0, 0, 0, 0}) {
    put_array_null(dates_);
  } else {
    const auto text = date_bytes_text(r.f_ult_int);
    if (!text) throw std::runtime_error(loan_name(loan) + ": the F_Ult_Int that the module left forms no date");
    put_array_element(dates_, *text);
  }
  days_ += (days_.empty() ? "" : ",") + std::to_string(r.per_i);
  ++written_back_;
}

// Both record_run and commit call this, so the flag keeps the second call from ending a COPY that
// is already over.
void PgResultsCommit::end_rows() {
  if (rows_ended_) return;
  send_rows();
  c_.copy_end();
  rows_ended_ = true;
}

// The run's number is the next after the last one stored; the tables' lock, which the commit
// holds, keeps another commit from taking it meanwhile.
void PgResultsCommit::record_run(const RunRecord& r) {
  end_rows();
  for (const char* table : {"LIQUIDATION_RUNS", "LIQUIDATION_TOTALS"}) c_.exec(pg_table_sql(schema_table(table), true));
  // Locked here as well, because the tables may have been created just above and so be missing
  // from the list that the constructor locked.
  c_.exec("LOCK TABLE LIQUIDATION_RUNS, LIQUIDATION_TOTALS IN SHARE ROW EXCLUSIVE MODE");
  counts_.run = pg_integer(c_.query("SELECT coalesce(max(RUN), 0) + 1 FROM LIQUIDATION_RUNS").bytes(0, 0));
  const auto count = [](std::size_t n) { return std::to_string(n); };
  PgParams run;
  run.text(std::to_string(counts_.run)).text(period_);
  if (r.employee)
    run.text(*r.employee);
  else
    run.null();
  run.text(r.committed_at).text(r.module_path).text(std::to_string(r.module_bytes)).text(r.module_sha256);
  run.text(r.module_version).text(r.host_version).text(count(r.loans)).text(count(r.rows)).text(count(r.left_out));
  run.text(std::to_string(r.decimals.value_or(kDefaultDecimals)));
  c_.query(
      "INSERT INTO LIQUIDATION_RUNS (RUN, PERIODO, EMPLEADO, Committed_At, Module, Module_Bytes, Module_SHA256, "
      "Module_Version, Host_Version, Loans, Rows_Posted, Left_Out, Decimals) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, "
      "$9, $10, $11, $12, $13)",
      run);
  for (const auto& t : r.totals) {
    PgParams total;
    total.text(std::to_string(counts_.run)).text(t.concept_code).text(count(t.rows)).text(pg_amount_text(t.total));
    // A total without a payable amount is stored as NULL, not as zero.
    if (t.payable)
      total.text(std::to_string(*t.payable));
    else
      total.null();
    c_.query("INSERT INTO LIQUIDATION_TOTALS (RUN, CONCEPTO, Rows_Posted, Total, Payable) VALUES ($1, $2, $3, $4, $5)",
             total);
  }
}

CommitCounts PgResultsCommit::commit() {
  end_rows();
  // With nothing to write back the arrays would be empty and the UPDATE is left out.
  if (written_back_ > 0) {
    PgParams params;
    params.text("{" + employees_ + "}").text("{" + numbers_ + "}").text("{" + dates_ + "}").text("{" + days_ + "}");
    const PgResult updated = c_.query(
        "UPDATE MSP SET F_Ult_Int = w.f, Per_I = w.p FROM unnest($1::text[], $2::text[], $3::date[], $4::integer[]) "
        "AS w(e, n, f, p) WHERE MSP.EMPLEADO = w.e AND MSP.N_PRESTAMO = w.n",
        params);
    const std::size_t count = std::stoull(PQcmdTuples(updated.get()));
    // Each loan must meet exactly one MSP row. Three loans with 2 rows updated mean that a loan
    // has no row or came twice, and more rows than loans that a key is repeated in MSP; either way
    // the throw comes before the commit.
    if (count != written_back_)
      throw std::runtime_error("the write-back to MSP met " + std::to_string(count) + " rows for " +
                               std::to_string(written_back_) + " loans");
  }
  counts_.loans_written_back = written_back_;
  c_.commit();
  return counts_;
}

}  // namespace cuopr::refhost
