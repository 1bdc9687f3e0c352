/*
 * Keeps the rows that commits replace so that a run can be undone, lists the runs and closes, and
 * does the undoing. A commit stores the old rows under its own run number with the mark 'commit'.
 * A revert stores the rows it takes out with the mark 'revert' and puts the 'commit' rows of that
 * run back into RESULTS. RUN_REVERTS then holds the run, so that the next revert of the period
 * goes one run further back. Tables that do not exist yet are read as empty.
 */
#include "refhost/store/postgres/pg_run_history.h"

#include <algorithm>
#include <map>

#include "refhost/store/postgres/pg_schema_check.h"
#include "refhost/store/postgres/pg_stored_results.h"
#include "refhost/store/postgres/pg_values.h"
#include "refhost/store/store.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// RESULTS_HISTORY has no key, since one run can hold the same loan and SEQ under both marks. The
// primary key of RUN_REVERTS lets a run be reverted once.
constexpr const char* kHistorySql = R"SQL(
CREATE TABLE IF NOT EXISTS RESULTS_HISTORY (
  RUN        bigint NOT NULL,
  Taken_By   text COLLATE "C" NOT NULL,
  PERIODO    text COLLATE "C" NOT NULL,
  EMPLEADO   text COLLATE "C" NOT NULL,
  N_PRESTAMO text COLLATE "C" NOT NULL,
  SEQ        integer NOT NULL,
  CONCEPTO   text COLLATE "C" NOT NULL,
  Valor      double precision NOT NULL,
  Payable    bigint NOT NULL);
CREATE INDEX IF NOT EXISTS RESULTS_HISTORY_RUN ON RESULTS_HISTORY (RUN, Taken_By);
CREATE TABLE IF NOT EXISTS RUN_REVERTS (
  RUN         bigint PRIMARY KEY,
  Reverted_At text COLLATE "C" NOT NULL);
)SQL";

// Used for both the INSERT list and the SELECT list, so that the columns of the two cannot fall
// out of step.
constexpr const char* kRowColumns = "PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor, Payable";

std::size_t rows_touched(const PgResult& r) { return std::stoull(PQcmdTuples(r.get())); }

}  // namespace

// If one of the two is there already, IF NOT EXISTS leaves it as it is and adds the other.
void pg_create_history_tables(PgConnection& c) {
  if (!pg_table_exists(c, "RESULTS_HISTORY") || !pg_table_exists(c, "RUN_REVERTS")) c.exec(kHistorySql);
}

// Gives the highest RUN plus one, or 1 when there is no run. Nothing is reserved: the caller must
// hold a lock that keeps other commits out until the run is stored.
std::int64_t pg_next_run_number(PgConnection& c) {
  if (!pg_table_exists(c, "LIQUIDATION_RUNS")) return 1;
  return pg_integer(c.query("SELECT coalesce(max(RUN), 0)::bigint + 1 FROM LIQUIDATION_RUNS").bytes(0, 0));
}

// Without a period it lists all of them. Replaced rows and reverts are first gathered by run
// number, then joined to the run records in memory.
RunHistory pg_read_history(PgConnection& c, const std::optional<std::string>& period) {
  RunHistory history;
  if (pg_table_exists(c, "LIQUIDATION_RUNS")) {
    std::map<std::int64_t, std::size_t> replaced;
    std::map<std::int64_t, std::string> reverted;
    if (pg_table_exists(c, "RESULTS_HISTORY")) {
      // Counts the 'commit' rows alone; those that a revert took out are not rows that the run
      // replaced.
      const PgResult counts =
          c.query("SELECT RUN, count(*)::bigint FROM RESULTS_HISTORY WHERE Taken_By = 'commit' GROUP BY RUN");
      for (int i = 0; i < counts.rows(); ++i)
        replaced[pg_integer(counts.bytes(i, 0))] = static_cast<std::size_t>(pg_integer(counts.bytes(i, 1)));
    }
    if (pg_table_exists(c, "RUN_REVERTS")) {
      const PgResult reverts = c.query("SELECT RUN, Reverted_At FROM RUN_REVERTS");
      for (int i = 0; i < reverts.rows(); ++i) reverted[pg_integer(reverts.bytes(i, 0))] = reverts.bytes(i, 1);
    }
    PgParams which;
    if (period)
      which.text(*period);
    else
      which.null();
    const PgResult periods = c.query(
        "SELECT PERIODO FROM LIQUIDATION_RUNS WHERE $1::text IS NULL OR PERIODO = $1 GROUP BY PERIODO ORDER BY "
        "min(RUN)",
        which);
    for (int i = 0; i < periods.rows(); ++i)
      for (RunRecord& r : pg_read_run_records(c, std::string(periods.bytes(i, 0)))) {
        RunEntry entry{.record = std::move(r), .rows_replaced = 0, .reverted_at = std::nullopt};
        if (const auto n = replaced.find(entry.record.run); n != replaced.end()) entry.rows_replaced = n->second;
        if (const auto at = reverted.find(entry.record.run); at != reverted.end()) entry.reverted_at = at->second;
        history.runs.push_back(std::move(entry));
      }
    // The records arrive period by period: with runs 1 and 3 in one period and 2 in another they
    // come as 1, 3, 2, and the listing goes by run number.
    std::sort(history.runs.begin(), history.runs.end(),
              [](const RunEntry& a, const RunEntry& b) { return a.record.run < b.record.run; });
  }
  if (pg_table_exists(c, "PERIOD_CLOSES")) {
    PgParams which;
    if (period)
      which.text(*period);
    else
      which.null();
    const PgResult r = c.query(
        "SELECT CLOSE, PERIODO, Closed_At, Closed_By, RUN, Steps, Dates_Moved, Balances_Changed, Movements_Applied, "
        "Reopened_At FROM PERIOD_CLOSES WHERE $1::text IS NULL OR PERIODO = $1 ORDER BY CLOSE",
        which);
    for (int i = 0; i < r.rows(); ++i) {
      CloseRecord rec;
      rec.close = pg_integer(r.bytes(i, 0));
      rec.period = r.bytes(i, 1);
      rec.closed_at = r.bytes(i, 2);
      rec.closed_by = r.bytes(i, 3);
      rec.run = pg_integer(r.bytes(i, 4));
      rec.steps = r.bytes(i, 5);
      rec.dates_moved = static_cast<std::size_t>(pg_integer(r.bytes(i, 6)));
      rec.balances_changed = static_cast<std::size_t>(pg_integer(r.bytes(i, 7)));
      rec.movements_applied = static_cast<std::size_t>(pg_integer(r.bytes(i, 8)));
      // Left unset for a close that is still in force.
      if (!r.null(i, 9)) rec.reopened_at = std::string(r.bytes(i, 9));
      history.closes.push_back(std::move(rec));
    }
  }
  return history;
}

// Takes back the period's latest run not yet reverted. Each return before the commit leaves the
// transaction to end with the connection, so nothing is changed, not even by the creation of the
// history tables. An outcome without a run means that there was none to revert.
RevertOutcome revert_pg_run(const PgCloseStart& start, const std::string& period, const std::string& reverted_at) {
  PgConnection c(start.uri, start.session);
  pg_begin_like_a_commit(c, start, period);
  if (const auto closed = pg_close_in_force(c, period))
    throw StorePeriodClosed("PERIODO " + sql_quoted(period) + " was closed at " + closed->closed_at + " by " +
                            closed->closed_by);
  RevertOutcome outcome;
  if (!pg_table_exists(c, "LIQUIDATION_RUNS")) return outcome;
  // Needed before the next query, which reads RUN_REVERTS.
  pg_create_history_tables(c);
  PgParams p;
  p.text(period);
  // With runs 4, 5 and 6 of which 6 is reverted, this finds 5.
  const PgResult last = c.query(
      "SELECT RUN FROM LIQUIDATION_RUNS WHERE PERIODO = $1 AND RUN NOT IN (SELECT RUN FROM RUN_REVERTS) ORDER BY RUN "
      "DESC LIMIT 1",
      p);
  if (last.rows() == 0) return outcome;
  const std::int64_t run = pg_integer(last.bytes(0, 0));
  for (RunRecord& r : pg_read_run_records(c, period))
    if (r.run == run) outcome.run = std::move(r);
  if (!outcome.run) return outcome;
  if (outcome.run->left_out > 0) {
    outcome.refusal = "run " + std::to_string(run) + " left " + std::to_string(outcome.run->left_out) +
                      " loans out, whose rows it kept: which rows are its own cannot be told";
    return outcome;
  }
  // $1 the period, $2 the run's employee or NULL for all, $3 the run: the scope that the run
  // itself replaced.
  const auto scoped = [&] {
    PgParams s;
    s.text(period);
    if (outcome.run->employee)
      s.text(*outcome.run->employee);
    else
      s.null();
    s.text(std::to_string(run));
    return s;
  };
  const std::string scope = " FROM RESULTS WHERE PERIODO = $1 AND ($2::text IS NULL OR EMPLEADO = $2)";
  PgParams keep = scoped();
  // The rows must be copied before the DELETE, and the old ones come back only after it, or it
  // would take them out again. If the run replaced 8 rows by 10, then 10 are taken and 8 put back.
  outcome.rows_taken = rows_touched(c.query("INSERT INTO RESULTS_HISTORY (RUN, Taken_By, " + std::string(kRowColumns) +
                                                ") SELECT $3::bigint, 'revert', " + kRowColumns + scope +
                                                " ORDER BY EMPLEADO, N_PRESTAMO, SEQ",
                                            keep));
  PgParams remove = scoped();
  // The test on $3 is true for every row. It is there because scoped() binds three parameters, and
  // the server refuses more parameters than the statement uses.
  c.query("DELETE" + scope + " AND $3::bigint IS NOT NULL", remove);
  PgParams back;
  back.text(std::to_string(run));
  outcome.rows_put_back =
      rows_touched(c.query("INSERT INTO RESULTS (" + std::string(kRowColumns) + ") SELECT " + kRowColumns +
                               " FROM RESULTS_HISTORY WHERE RUN = $1 AND Taken_By = 'commit'",
                           back));
  PgParams record;
  record.text(std::to_string(run)).text(reverted_at);
  c.query("INSERT INTO RUN_REVERTS (RUN, Reverted_At) VALUES ($1, $2)", record);
  c.commit();
  return outcome;
}

}  // namespace cuopr::refhost
