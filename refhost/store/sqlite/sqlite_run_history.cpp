/*
 * Lists the runs and period closes recorded in an SQLite database, and takes back the latest
 * commit of a period. A run's number ties the tables together: LIQUIDATION_RUNS says what was
 * committed, RESULTS_HISTORY keeps the rows moved out of RESULTS, and RUN_REVERTS marks the runs
 * taken back. The listing reads these tables and treats a missing one as empty. The revert works
 * inside one transaction and reaches its commit after the rows are exchanged and the run is
 * marked.
 */
#include "refhost/store/sqlite/sqlite_run_history.h"

#include <map>

#include "refhost/store/sqlite/results_commit.h"
#include "refhost/store/sqlite/sqlite_period_close.h"
#include "refhost/store/sqlite/stored_results.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// Valor has no declared type, so SQLite keeps an integer, a real or a text as it came, and a row
// can go back to RESULTS unconverted. RUN is the primary key of RUN_REVERTS, so a run can be
// marked as reverted once.
constexpr const char* kHistorySql = R"SQL(
CREATE TABLE IF NOT EXISTS RESULTS_HISTORY (
  RUN        INTEGER NOT NULL,
  Taken_By   TEXT NOT NULL,
  PERIODO    TEXT NOT NULL,
  EMPLEADO   TEXT NOT NULL,
  N_PRESTAMO TEXT NOT NULL,
  SEQ        INTEGER NOT NULL,
  CONCEPTO   TEXT NOT NULL,
  Valor,
  Payable    INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS RESULTS_HISTORY_RUN ON RESULTS_HISTORY (RUN, Taken_By);
CREATE TABLE IF NOT EXISTS RUN_REVERTS (
  RUN         INTEGER PRIMARY KEY,
  Reverted_At TEXT NOT NULL);
)SQL";

// Shared by the INSERT and SELECT sides of both copies below, so that the columns line up by
// position.
constexpr const char* kRowColumns = "PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor, Payable";

}  // namespace

void create_history_tables(Database& db) { db.exec(kHistorySql); }

// An absent or empty table gives 1; with 7 as the highest RUN it gives 8. The number is not
// reserved: it holds only while no other connection records a run.
std::int64_t next_run_number(Database& db) {
  if (!table_exists(db, "LIQUIDATION_RUNS")) return 1;
  Statement next(db.handle(), "SELECT coalesce(max(RUN), 0) + 1 FROM LIQUIDATION_RUNS");
  next.step();
  return sqlite3_column_int64(next.get(), 0);
}

// Without a period, everything is listed. Runs and closes are read independently, so a database
// may have either without the other.
RunHistory read_sqlite_history(Database& db, const std::optional<std::string>& period) {
  RunHistory history;
  if (table_exists(db, "LIQUIDATION_RUNS")) {
    std::map<std::int64_t, std::size_t> replaced;
    std::map<std::int64_t, std::string> reverted;
    // One check serves both tables, since create_history_tables makes RUN_REVERTS along with
    // RESULTS_HISTORY.
    if (table_exists(db, "RESULTS_HISTORY")) {
      // Rows marked 'revert' are those a revert took out, so they do not count as replaced by the
      // run. A run that replaced nothing has no group here and keeps the 0 set below.
      Statement counts(db.handle(), "SELECT RUN, count(*) FROM RESULTS_HISTORY WHERE Taken_By = 'commit' GROUP BY RUN");
      while (counts.step())
        replaced[sqlite3_column_int64(counts.get(), 0)] =
            static_cast<std::size_t>(sqlite3_column_int64(counts.get(), 1));
      Statement reverts(db.handle(), "SELECT RUN, Reverted_At FROM RUN_REVERTS");
      while (reverts.step())
        reverted[sqlite3_column_int64(reverts.get(), 0)] = std::string(column_text(reverts.get(), 1));
    }
    // A NULL ?1 switches the filter off. GROUP BY gives each period once, because read_run_records
    // returns all runs of a period in one call.
    Statement periods(db.handle(),
                      "SELECT PERIODO FROM LIQUIDATION_RUNS WHERE ?1 IS NULL OR PERIODO = ?1 GROUP BY PERIODO "
                      "ORDER BY min(RUN)");
    if (period)
      periods.bind(1, std::string_view(*period));
    else
      periods.bind_null(1);
    std::vector<RunEntry> runs;
    while (periods.step())
      for (RunRecord& r : read_run_records(db, std::string(column_text(periods.get(), 0)))) {
        RunEntry entry{.record = std::move(r), .rows_replaced = 0, .reverted_at = std::nullopt};
        if (const auto n = replaced.find(entry.record.run); n != replaced.end()) entry.rows_replaced = n->second;
        if (const auto at = reverted.find(entry.record.run); at != reverted.end()) entry.reverted_at = at->second;
        runs.push_back(std::move(entry));
      }
    // Runs of different periods can interleave: if one period has runs 1 and 3 and another has run
    // 2, the loop collects 1, 3, 2, and the sort restores 1, 2, 3.
    std::sort(runs.begin(), runs.end(),
              [](const RunEntry& a, const RunEntry& b) { return a.record.run < b.record.run; });
    history.runs = std::move(runs);
  }
  if (table_exists(db, "PERIOD_CLOSES")) {
    Statement closes(
        db.handle(),
        "SELECT CLOSE, PERIODO, Closed_At, Closed_By, RUN, Steps, Dates_Moved, Balances_Changed, "
        "Movements_Applied, Reopened_At FROM PERIOD_CLOSES WHERE ?1 IS NULL OR PERIODO = ?1 ORDER BY CLOSE");
    if (period)
      closes.bind(1, std::string_view(*period));
    else
      closes.bind_null(1);
    while (closes.step()) {
      sqlite3_stmt* s = closes.get();
      CloseRecord r;
      r.close = sqlite3_column_int64(s, 0);
      r.period = column_text(s, 1);
      r.closed_at = column_text(s, 2);
      r.closed_by = column_text(s, 3);
      r.run = sqlite3_column_int64(s, 4);
      r.steps = column_text(s, 5);
      r.dates_moved = static_cast<std::size_t>(sqlite3_column_int64(s, 6));
      r.balances_changed = static_cast<std::size_t>(sqlite3_column_int64(s, 7));
      r.movements_applied = static_cast<std::size_t>(sqlite3_column_int64(s, 8));
      // NULL must stay distinct from a text, so reopened_at is left unset for a close that has no
      // reopening noted.
      if (sqlite3_column_type(s, 9) != SQLITE_NULL) r.reopened_at = std::string(column_text(s, 9));
      history.closes.push_back(std::move(r));
    }
  }
  return history;
}

// Exchanges the rows now in the run's scope for those its commit replaced. An outcome without a
// run means that there was nothing to revert; one with a refusal names the run but leaves its rows
// alone.
RevertOutcome revert_sqlite_run(Database& db, const std::string& period, std::int64_t data_version_read,
                                const std::string& reverted_at) {
  SqliteResultsCommit::Transaction transaction(db, data_version_read);
  if (const auto closed = sqlite_close_in_force(db, period))
    throw StorePeriodClosed("PERIODO " + sql_quoted(period) + " was closed at " + closed->closed_at + " by " +
                            closed->closed_by);
  RevertOutcome outcome;
  if (!table_exists(db, "LIQUIDATION_RUNS")) return outcome;
  // Must come before the query below, which names RUN_REVERTS and could not be prepared without
  // that table.
  create_history_tables(db);
  // Runs already reverted are passed over, so repeated calls step backwards: with runs 4, 5 and 6
  // of which 6 is reverted, this picks 5.
  Statement last(db.handle(),
                 "SELECT RUN FROM LIQUIDATION_RUNS WHERE PERIODO = ?1 AND RUN NOT IN (SELECT RUN FROM RUN_REVERTS) "
                 "ORDER BY RUN DESC LIMIT 1");
  last.bind(1, std::string_view(period));
  if (!last.step()) return outcome;
  const std::int64_t run = sqlite3_column_int64(last.get(), 0);
  for (RunRecord& r : read_run_records(db, period))
    if (r.run == run) outcome.run = std::move(r);
  if (!outcome.run) return outcome;
  // The scope below selects by period and employee alone, so it would also take the kept rows of
  // the loans left out.
  if (outcome.run->left_out > 0) {
    outcome.refusal = "run " + std::to_string(run) + " left " + std::to_string(outcome.run->left_out) +
                      " loans out, whose rows it kept: which rows are its own cannot be told";
    return outcome;
  }
  // Binds the same three parameters for the copy and the DELETE, so that both select the same
  // rows. A run without an employee binds NULL, which widens the scope to the whole period.
  const auto scoped = [&](Statement& s) -> Statement& {
    s.bind(1, std::string_view(period));
    if (outcome.run->employee)
      s.bind(2, std::string_view(*outcome.run->employee));
    else
      s.bind_null(2);
    s.bind(3, run);
    return s;
  };
  const std::string scope = " FROM RESULTS WHERE PERIODO = ?1 AND (?2 IS NULL OR EMPLEADO = ?2)";
  // The copy has to precede the DELETE, which removes the very rows it reads.
  Statement keep(db.handle(), "INSERT INTO RESULTS_HISTORY (RUN, Taken_By, " + std::string(kRowColumns) +
                                  ") SELECT ?3, 'revert', " + kRowColumns + scope +
                                  " ORDER BY EMPLEADO, N_PRESTAMO, SEQ");
  scoped(keep).step();
  // sqlite3_changes reports on the latest finished INSERT, UPDATE or DELETE, so it is read before
  // the next statement runs.
  outcome.rows_taken = static_cast<std::size_t>(sqlite3_changes(db.handle()));
  // The test of ?3 is true for any run number. It gives the statement a third parameter, because
  // SQLite rejects a bind to an index that a statement lacks.
  Statement remove(db.handle(), "DELETE" + scope + " AND ?3 IS NOT NULL");
  scoped(remove).step();
  // Runs after the DELETE, whose scope could otherwise take the restored rows too. If a run
  // replaced 10 rows with 12, rows_taken is 12 and rows_put_back is 10; if it replaced none,
  // nothing is put back.
  Statement put_back(db.handle(), "INSERT INTO RESULTS (" + std::string(kRowColumns) + ") SELECT " + kRowColumns +
                                      " FROM RESULTS_HISTORY WHERE RUN = ?1 AND Taken_By = 'commit' ORDER BY rowid");
  put_back.bind(1, run);
  put_back.step();
  outcome.rows_put_back = static_cast<std::size_t>(sqlite3_changes(db.handle()));
  // This mark makes the query above skip the run next time; the run's record in LIQUIDATION_RUNS
  // stays.
  Statement record(db.handle(), "INSERT INTO RUN_REVERTS (RUN, Reverted_At) VALUES (?1, ?2)");
  record.bind(1, run).bind(2, std::string_view(reverted_at));
  record.step();
  transaction.commit();
  return outcome;
}

}  // namespace cuopr::refhost
