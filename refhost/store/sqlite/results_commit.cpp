/*
 * Stores one run's results inside a single exclusive SQLite transaction that the constructor opens
 * and commit() ends. The constructor also refuses a closed period, copies the scope's earlier rows
 * to the history, deletes them and prepares the two statements that add() runs for each loan.
 * record_run() writes the run's own record under the same transaction. counts_ gathers the figures
 * along the way and commit() hands them back. If the object is destroyed before that, everything
 * is rolled back.
 */
#include "refhost/store/sqlite/results_commit.h"

#include <stdexcept>

#include "refhost/session/date_text.h"
#include "refhost/store/sqlite/schema.sql.h"
#include "refhost/store/sqlite/sqlite_period_close.h"
#include "refhost/store/sqlite/sqlite_run_history.h"
#include "refhost/store/sqlite/stored_results.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// How many steps of SQLite's machine a statement of the commit takes between two looks at
// the lock wait's give_up.
constexpr int kStepsBetweenLooks = 1000;

// SQLite calls this in the midst of a running statement; a result other than 0 interrupts that
// statement, which then fails.
int on_progress(void* db) {
  const LockWait& wait = static_cast<Database*>(db)->lock_wait();
  return wait.give_up && wait.give_up() ? 1 : 0;
}

// Asked between statements, since a short statement can end before the progress handler is called
// at all.
void look_at_give_up(const Database& db) {
  if (db.lock_wait().give_up && db.lock_wait().give_up())
    throw StoreGaveUp("the commit to " + db.path() + " was given up before it was made");
}

void bind_date(Statement& s, int index, const DateBytes& date, const Loan& loan) {
  if (date == DateBytes{0, 0, 0, 0}) {
    s.bind_null(index);
    return;
  }
  const auto text = date_bytes_text(date);
  if (!text) throw std::runtime_error(loan_name(loan) + ": the F_Ult_Int that the module left forms no date");
  s.bind(index, std::string_view(*text));
}

// A RESULTS of an earlier host gains Payable, each of its rows filled from its Valor.
void add_payable_column(Database& db) {
  if (column_exists(db, "RESULTS", "Payable")) return;
  const int decimals = read_money_settings(db).decimals;
  db.exec("ALTER TABLE RESULTS ADD COLUMN Payable INTEGER");
  Statement rows(db.handle(), "SELECT rowid, Valor FROM RESULTS");
  // The UPDATE leaves rowid and Valor alone, so it can run while the SELECT still walks the same
  // table.
  Statement fill(db.handle(), "UPDATE RESULTS SET Payable = ?1 WHERE rowid = ?2");
  while (rows.step()) {
    const double amount = column_amount(rows.get(), 1);
    const std::optional<std::int64_t> payable = payable_minor_units(amount, decimals);
    // The ALTER TABLE belongs to the transaction too, so this exception takes the new column back
    // along with the rows already filled.
    if (!payable)
      throw std::runtime_error("RESULTS row " + std::to_string(sqlite3_column_int64(rows.get(), 0)) +
                               " (rowid) has a Valor that cannot be paid in whole minor units; Payable cannot be "
                               "filled from it");
    fill.reset();
    fill.bind(1, *payable).bind(2, static_cast<std::int64_t>(sqlite3_column_int64(rows.get(), 0)));
    fill.step();
  }
}

}  // namespace

// The number means something only against an earlier one from the same connection, so
// data_version_read must come from the Database that is given to the commit. This connection's own
// commits do not move it.
std::int64_t data_version(Database& db) {
  Statement version(db.handle(), "PRAGMA data_version");
  if (!version.step()) throw std::runtime_error("PRAGMA data_version gave no value on " + db.path());
  return sqlite3_column_int64(version.get(), 0);
}

SqliteResultsCommit::Transaction::Transaction(Database& db, std::int64_t data_version_read) : db_(db) {
  db_.exec("BEGIN EXCLUSIVE");
  // From here on no other connection commits until this transaction ends.
  try {
    // Compared once the lock is held, as another connection could otherwise commit between the
    // comparison and the lock. A 5 read earlier and a 6 now stop the run here.
    if (data_version(db_) != data_version_read)
      throw StoreChanged("another connection wrote to " + db_.path() +
                         " after this run began to read it, so what the run read may have changed since");
  } catch (...) {
    // A constructor that throws gets no destructor call, so the rollback is made here. Its result
    // is ignored so that the first exception goes on.
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  sqlite3_progress_handler(db_.handle(), kStepsBetweenLooks, on_progress, &db_);
}

SqliteResultsCommit::Transaction::~Transaction() {
  // Taken off first, so that give_up cannot interrupt the ROLLBACK.
  sqlite3_progress_handler(db_.handle(), 0, nullptr, nullptr);
  if (!done_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteResultsCommit::Transaction::commit() {
  look_at_give_up(db_);
  // The last look: COMMIT runs to its end, so that it is either made or not at all.
  sqlite3_progress_handler(db_.handle(), 0, nullptr, nullptr);
  db_.exec("COMMIT");
  // Set after COMMIT has succeeded; if it throws, done_ stays false and the destructor rolls back.
  done_ = true;
}

SqliteResultsCommit::SqliteResultsCommit(Database& db, const PayrollScope& scope, const std::vector<Loan>& left_out,
                                         std::int64_t data_version_read)
    : db_(db), period_(scope.period), transaction_(db, data_version_read) {
  // Asked under the exclusive lock, so no other connection can close the period before the COMMIT.
  // transaction_ is already built, so a throw from here on rolls back through its destructor.
  if (const auto closed = sqlite_close_in_force(db_, period_))
    throw StorePeriodClosed("PERIODO " + sql_quoted(period_) + " was closed at " + closed->closed_at + " by " +
                            closed->closed_by);
  add_payable_column(db_);
  // The loans left out, in a table of this connection's own, for the removal to pass over.
  db_.exec("CREATE TEMP TABLE IF NOT EXISTS left_out (EMPLEADO TEXT NOT NULL, N_PRESTAMO TEXT NOT NULL)");
  // A temp table lasts as long as its connection, so an earlier commit on it may have left rows
  // here.
  db_.exec("DELETE FROM temp.left_out");
  {
    Statement add(db_.handle(), "INSERT INTO temp.left_out (EMPLEADO, N_PRESTAMO) VALUES (?1, ?2)");
    for (const Loan& loan : left_out) {
      add.reset();
      add.bind(1, std::string_view(loan.employee)).bind(2, std::string_view(loan.number));
      add.step();
    }
  }
  const char* const of_a_loan_left_out =
      "EXISTS (SELECT 1 FROM temp.left_out k WHERE k.EMPLEADO = RESULTS.EMPLEADO AND k.N_PRESTAMO = "
      "RESULTS.N_PRESTAMO)";
  // Binds the two parameters that the scope_rows statements share. A NULL ?2 lets every employee's
  // rows of the period through; a given employee limits them to that one.
  const auto in_scope = [&](Statement& s) -> Statement& {
    s.bind(1, std::string_view(period_));
    if (scope.employee)
      s.bind(2, std::string_view(*scope.employee));
    else
      s.bind_null(2);
    return s;
  };
  const std::string scope_rows = "FROM RESULTS WHERE PERIODO = ?1 AND (?2 IS NULL OR EMPLEADO = ?2) AND ";
  // The rows replaced are kept in the history with the run that replaces them.
  create_history_tables(db_);
  // The copy and the DELETE share one condition, so what goes is what was kept, and the copy has
  // to run first.
  Statement keep(db_.handle(),
                 "INSERT INTO RESULTS_HISTORY (RUN, Taken_By, PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor, "
                 "Payable) SELECT ?3, 'commit', PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor, Payable " +
                     scope_rows + "NOT " + of_a_loan_left_out + " ORDER BY EMPLEADO, N_PRESTAMO, SEQ");
  in_scope(keep).bind(3, next_run_number(db_));
  keep.step();
  Statement remove(db_.handle(), "DELETE " + scope_rows + "NOT " + of_a_loan_left_out);
  in_scope(remove).step();
  // sqlite3_changes tells of the latest INSERT, UPDATE or DELETE, so it is read before another one
  // runs.
  counts_.rows_replaced = static_cast<std::size_t>(sqlite3_changes(db_.handle()));
  if (!left_out.empty()) {
    Statement kept(db_.handle(), "SELECT count(*) " + scope_rows + of_a_loan_left_out);
    if (in_scope(kept).step()) counts_.rows_kept = static_cast<std::size_t>(sqlite3_column_int64(kept.get(), 0));
  }

  // Prepared once and reset for each use. With the earlier rows gone, a loan that had 3 rows and
  // now yields 2 ends with SEQ 1 and 2 and no stale third.
  insert_ =
      std::make_unique<Statement>(db_.handle(),
                                  "INSERT INTO RESULTS (PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor, Payable)"
                                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  write_back_ = std::make_unique<Statement>(
      db_.handle(), "UPDATE MSP SET F_Ult_Int = ?1, Per_I = ?2 WHERE EMPLEADO = ?3 AND N_PRESTAMO = ?4");
}

// Members are destroyed in reverse order, so both prepared statements are finalized before
// transaction_ rolls back.
SqliteResultsCommit::~SqliteResultsCommit() = default;

void SqliteResultsCommit::add(const Loan& loan, const LoanResult& r) {
  look_at_give_up(db_);
  Statement& insert = *insert_;
  for (std::size_t seq = 0; seq < r.rows.size(); ++seq) {
    insert.reset();
    insert.bind(1, std::string_view(period_)).bind(2, std::string_view(loan.employee));
    insert.bind(3, std::string_view(loan.number)).bind(4, static_cast<std::int64_t>(seq + 1));
    insert.bind(5, std::string_view(r.rows[seq].concept_code));
    bind_amount(insert, 6, r.rows[seq].amount);
    insert.bind(7, r.rows[seq].payable);
    insert.step();
    ++counts_.rows_stored;
  }
  // A loan whose MSP fields the module did not fill keeps its stored date and Per_I.
  if (!r.msp_filled) return;
  Statement& write_back = *write_back_;
  write_back.reset();
  bind_date(write_back, 1, r.f_ult_int, loan);
  write_back.bind(2, static_cast<std::int64_t>(r.per_i));
  write_back.bind(3, std::string_view(loan.employee)).bind(4, std::string_view(loan.number));
  write_back.step();
  ++counts_.loans_written_back;
}

void SqliteResultsCommit::record_run(const RunRecord& r) {
  db_.exec(kRunRecordsSql);
  // Run records of an earlier host gain the minor unit and the payable totals (NULL in theirs).
  if (!column_exists(db_, "LIQUIDATION_RUNS", "Decimals"))
    db_.exec("ALTER TABLE LIQUIDATION_RUNS ADD COLUMN Decimals INTEGER");
  if (!column_exists(db_, "LIQUIDATION_TOTALS", "Payable"))
    db_.exec("ALTER TABLE LIQUIDATION_TOTALS ADD COLUMN Payable INTEGER");
  // An empty table gives run 1, a highest RUN of 7 gives 8. The exclusive transaction keeps two
  // runs from taking the same number.
  Statement next(db_.handle(), "SELECT coalesce(max(RUN), 0) + 1 FROM LIQUIDATION_RUNS");
  next.step();
  counts_.run = sqlite3_column_int64(next.get(), 0);
  auto count = [](std::size_t n) { return static_cast<std::int64_t>(n); };
  Statement run(
      db_.handle(),
      "INSERT INTO LIQUIDATION_RUNS (RUN, PERIODO, EMPLEADO, Committed_At, Module, Module_Bytes, Module_SHA256,"
      " Module_Version, Host_Version, Loans, Rows_Posted, Left_Out, Decimals)"
      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
  run.bind(1, counts_.run).bind(2, std::string_view(period_));
  if (r.employee)
    run.bind(3, std::string_view(*r.employee));
  else
    run.bind_null(3);
  run.bind(4, std::string_view(r.committed_at)).bind(5, std::string_view(r.module_path));
  run.bind(6, static_cast<std::int64_t>(r.module_bytes)).bind(7, std::string_view(r.module_sha256));
  run.bind(8, std::string_view(r.module_version)).bind(9, std::string_view(r.host_version));
  run.bind(10, count(r.loans)).bind(11, count(r.rows)).bind(12, count(r.left_out));
  run.bind(13, static_cast<std::int64_t>(r.decimals.value_or(kDefaultDecimals)));
  run.step();
  Statement total(
      db_.handle(),
      "INSERT INTO LIQUIDATION_TOTALS (RUN, CONCEPTO, Rows_Posted, Total, Payable) VALUES (?1, ?2, ?3, ?4, ?5)");
  for (const auto& t : r.totals) {
    total.reset();
    total.bind(1, counts_.run).bind(2, std::string_view(t.concept_code)).bind(3, count(t.rows)).bind(4, t.total);
    // A total without a payable is stored as NULL, which stays distinct from a payable of 0.
    if (t.payable)
      total.bind(5, *t.payable);
    else
      total.bind_null(5);
    total.step();
  }
}

// The counts are returned once COMMIT has gone through; if it throws, the caller gets none.
CommitCounts SqliteResultsCommit::commit() {
  transaction_.commit();
  return counts_;
}

}  // namespace cuopr::refhost
