/*
 * Implements the store on one long REPEATABLE READ, READ ONLY transaction, so that its reads
 * through c_ see the same state of the database. The constructor either locks the tables and
 * exports a new snapshot, or joins one that another store exported; the exporting transaction must
 * stay open for as long as others are to join. Commits, closes, reopenings and reverts start from
 * a store that exported its own snapshot and was opened for writing. A new period is written over
 * a separate connection. Most of the work is delegated to the pg_ functions, which get c_ and the
 * state shared here.
 */
#include "refhost/store/postgres/postgres_store.h"

#include "refhost/store/postgres/pg_payroll_reader.h"
#include "refhost/store/postgres/pg_period_close.h"
#include "refhost/store/postgres/pg_results_commit.h"
#include "refhost/store/postgres/pg_run_history.h"
#include "refhost/store/postgres/pg_schema.h"
#include "refhost/store/postgres/pg_schema_check.h"
#include "refhost/store/postgres/pg_stored_results.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// The names are joined without quotes, so the server folds them to lower case as it does in the
// other statements.
std::string list_of(const std::vector<std::string>& tables) {
  std::string out;
  for (const auto& t : tables) out += (out.empty() ? "" : ", ") + t;
  return out;
}

}  // namespace

// A snapshot can be imported only at REPEATABLE READ or above and before the first query of the
// transaction, which is why both statements go together. It fails once the exporting transaction
// has ended.
void PostgresStore::begin_on_snapshot(PgConnection& c, const std::string& snapshot) {
  c.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SET TRANSACTION SNAPSHOT " + sql_quoted(snapshot));
}

PostgresStore::PostgresStore(const StoreAddress& address)
    : address_(address),
      session_{address.lock_wait.limit, address.lock_wait.give_up, address.lock_wait.waiting},
      c_(address.location, session_) {
  // Joins the snapshot of another store: no locks are taken here and tables_ stays empty.
  if (!address_.snapshot.empty()) {
    snapshot_ = address_.snapshot;
    begin_on_snapshot(c_, snapshot_);
    return;
  }
  // Asked before BEGIN, because under REPEATABLE READ the first query fixes the snapshot, which
  // would then precede the locks.
  tables_ = pg_tables_present(c_);
  // The locks come before the snapshot: a TRUNCATE committed after the snapshot would show
  // its table empty to it.
  c_.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  // An empty list would be a syntax error. ACCESS SHARE conflicts only with ACCESS EXCLUSIVE, so
  // others may go on reading and writing rows, but cannot truncate, drop or rewrite these tables
  // while the transaction lasts.
  if (!tables_.empty())
    c_.exec_waiting("LOCK TABLE " + list_of(tables_) + " IN ACCESS SHARE MODE",
                    "waiting for the tables of " + shown_location(address_.location) +
                        ", which another connection holds locked for a change of their form");
  PgParams none;
  // The first query of the transaction, and so the point where its snapshot is taken, with the
  // locks already held.
  const PgResult r = c_.query("SELECT pg_export_snapshot(), pg_current_snapshot()::text", none, false);
  snapshot_ = std::string(r.bytes(0, 0));
  const std::string current(r.bytes(0, 1));  // "xmin:xmax:xip,..."
  // From "740:745:741,743" this takes 740: every transaction with a lower number had ended when
  // the snapshot was taken. Commits and closes receive the number along with the connection.
  snapshot_xmin_ = std::stoull(current.substr(0, current.find(':')));
}

PostgresStore::~PostgresStore() = default;

// A store opened at this address sees the same data, provided that this store's transaction is
// still open. Being read-only and on a given snapshot, it refuses to commit or close.
StoreAddress PostgresStore::shared_address() const {
  StoreAddress shared = address_;
  shared.read_only = true;
  shared.snapshot = snapshot_;
  return shared;
}

// Checks the B-tree indexes of the tables found at opening and returns one text for each index
// with a fault. A missing extension throws instead, so an empty list is not mistaken for a check
// that never ran.
std::vector<std::string> PostgresStore::verify() {
  const PgResult installed = c_.query("SELECT 1 FROM pg_extension WHERE extname = 'amcheck'");
  if (installed.rows() == 0)
    throw StoreFailed("--verify checks a PostgreSQL database with the extension amcheck, which " +
                      shown_location(address_.location) +
                      " does not have (its owner adds it with CREATE EXTENSION amcheck)");
  PgParams params;
  params.text(pg_folded_names(tables_));
  // Only B-trees are listed, as bt_index_check accepts no other kind. A name that to_regclass does
  // not find becomes NULL and matches no index.
  const PgResult indexes = c_.query(
      "SELECT i.indexrelid::regclass::text FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
      "JOIN pg_am a ON a.oid = c.relam WHERE a.amname = 'btree' AND i.indrelid = ANY "
      "(SELECT to_regclass(n) FROM unnest($1::text[]) AS n) ORDER BY 1",
      params, false);
  std::vector<std::string> faults;
  for (int i = 0; i < indexes.rows(); ++i) {
    // Each in a savepoint of its own: a fault found ends the check of that index only.
    const std::string index(indexes.bytes(i, 0));
    c_.exec("SAVEPOINT cuopr_verify");
    PgParams one;
    one.text(index);
    // The second argument also checks that the rows of the table have their entries in the index,
    // beyond the structure of the index itself. A failure comes back as a result here and does not
    // throw.
    const PgResult r = c_.try_query("SELECT bt_index_check($1::regclass, true)", one);
    if (r.failed()) {
      faults.push_back("index " + index + ": " + r.message());
      // An error aborts the transaction, and without this the next statement would be refused and
      // the snapshot lost.
      c_.exec("ROLLBACK TO SAVEPOINT cuopr_verify");
    } else {
      c_.exec("RELEASE SAVEPOINT cuopr_verify");
    }
  }
  return faults;
}

std::vector<SchemaGap> PostgresStore::schema_gaps() { return pg_schema_gaps(c_); }

PayrollRead PostgresStore::read_payroll(const PayrollScope& scope, unsigned) {
  // Kept for check_related_rows, which must therefore be called after this.
  scope_ = scope;
  return pg_read_payroll(c_, scope);
}

void PostgresStore::check_related_rows(const Payroll& payroll, std::vector<DataFault>& faults, unsigned) {
  bool lib_present = false;
  // Asks the database and not tables_, which is empty in a store that joined a snapshot.
  for (const auto& t : pg_tables_present(c_)) lib_present = lib_present || t == "LIB";
  pg_check_related_rows(c_, scope_, payroll, faults, lib_present);
}

// Built at the first call and kept. A store that exported the snapshot answers over a second
// connection, because the callback below rolls back, and doing so on c_ would end the exporting
// transaction with its locks. A store that joined a snapshot has no such duty and uses c_ itself.
HostAnswers& PostgresStore::answers() {
  if (!answers_) {
    PgConnection* c = &c_;
    if (address_.snapshot.empty()) {
      answering_ = std::make_unique<PgConnection>(address_.location, session_);
      begin_on_snapshot(*answering_, snapshot_);
      c = answering_.get();
    }
    // The callback ends the transaction, even a failed one, and starts another on the same
    // snapshot, so later answers rest on the same data. It captures the store and a connection
    // that the store owns, so it must not outlive the store.
    answers_ = std::make_unique<PgAnswers>(*c, [this, c] {
      c->exec("ROLLBACK");
      begin_on_snapshot(*c, snapshot_);
    });
  }
  return *answers_;
}

std::unique_ptr<ResultsCommit> PostgresStore::begin_commit(const PayrollScope& scope,
                                                           const std::vector<Loan>& left_out) {
  // A store on a joined snapshot has neither the list of tables nor the xmin that a commit is
  // given below.
  if (address_.read_only || !address_.snapshot.empty())
    throw std::logic_error("a commit needs the run's own store, opened for writing");
  // c_ is in a READ ONLY transaction, so it cannot carry the writes; the location and session go
  // along with it.
  return std::make_unique<PgResultsCommit>(address_.location, session_, c_, snapshot_xmin_, tables_, scope, left_out);
}

std::optional<PeriodHeading> PostgresStore::read_period_heading(const std::string& period) {
  return pg_read_period_heading(c_, period);
}

std::vector<std::string> PostgresStore::stored_periods() { return pg_stored_periods(c_); }

std::unique_ptr<StoredRows> PostgresStore::read_stored_rows(const std::string& period) {
  return pg_read_stored_rows(c_, period);
}

MoneySettings PostgresStore::read_money_settings() { return pg_read_money_settings(c_); }
ConceptNames PostgresStore::read_concept_names() { return pg_read_concept_names(c_); }

std::vector<RunRecord> PostgresStore::read_run_records(const std::string& period) {
  return pg_read_run_records(c_, period);
}

// The common start of closing, reopening and reverting, with the same precondition as a commit.
PgCloseStart PostgresStore::close_start() {
  if (address_.read_only || !address_.snapshot.empty())
    throw std::logic_error("a close needs the run's own store, opened for writing");
  return {address_.location, session_, c_, snapshot_xmin_, tables_};
}

std::unique_ptr<PeriodClose> PostgresStore::begin_close(const std::string& period) {
  return begin_pg_close(close_start(), period);
}

ReopenOutcome PostgresStore::reopen(const std::string& period, const std::string& reopened_at, bool dry_run) {
  return reopen_pg_period(close_start(), period, reopened_at, dry_run);
}

// Returns the reason for a refusal, or nothing once the period is committed. Every refusal comes
// before the INSERT, so nothing has been written by then.
std::optional<std::string> PostgresStore::add_period(const NewPeriod& p) {
  PgConnection c(address_.location, session_);
  // At this level each statement sees what was committed before it began, so the checks include a
  // period that another connection added while this one waited for the lock.
  c.exec("BEGIN ISOLATION LEVEL READ COMMITTED");
  // The mode conflicts with itself and with the lock that writers of rows take, and it is held to
  // the end of the transaction. No other period can thus slip in between the checks and the
  // INSERT, while readers go on.
  c.exec_waiting("LOCK TABLE CPR IN SHARE ROW EXCLUSIVE MODE",
                 "waiting for other connections that write to CPR, to commit");
  PgParams same;
  same.text(p.id);
  const PgResult held =
      c.query("SELECT to_char(F_Ini, 'YYYY-MM-DD'), to_char(F_Fin, 'YYYY-MM-DD') FROM CPR WHERE PERIODO = $1", same);
  if (held.rows() > 0)
    return "CPR holds PERIODO " + sql_quoted(p.id) + " already (" + std::string(held.bytes(0, 0)) + " to " +
           std::string(held.bytes(0, 1)) + ")";
  PgParams days;
  days.text(p.first_day).text(p.last_day);
  // Both ends are inclusive. Against a held period of 2024-01-01 to 2024-01-31, a new one that
  // starts on 2024-01-31 overlaps, and one that starts on 2024-02-01 does not. Of several overlaps
  // the earliest is reported.
  const PgResult overlap = c.query(
      "SELECT PERIODO, to_char(F_Ini, 'YYYY-MM-DD'), to_char(F_Fin, 'YYYY-MM-DD') FROM CPR WHERE F_Ini <= $2::date AND "
      "F_Fin >= $1::date ORDER BY F_Ini LIMIT 1",
      days);
  if (overlap.rows() > 0)
    return "PERIODO " + sql_quoted(p.id) + " (" + p.first_day + " to " + p.last_day + ") overlaps PERIODO " +
           sql_quoted(overlap.bytes(0, 0)) + " (" + std::string(overlap.bytes(0, 1)) + " to " +
           std::string(overlap.bytes(0, 2)) + ")";
  PgParams type;
  type.text(p.payroll_type);
  if (c.query("SELECT 1 FROM TNM WHERE TNM = $1", type).rows() == 0)
    return "no payroll type TNM " + sql_quoted(p.payroll_type) + " in TNM";
  PgParams add;
  add.text(p.id).text(p.payroll_type).text(p.first_day).text(p.last_day);
  c.query("INSERT INTO CPR (PERIODO, TNM, F_Ini, F_Fin) VALUES ($1, $2, $3::date, $4::date)", add);
  // The snapshot of c_ is older than this commit, so reads through this store still do not show
  // the new period.
  c.commit();
  return std::nullopt;
}

RunHistory PostgresStore::read_history(const std::optional<std::string>& period) { return pg_read_history(c_, period); }

RevertOutcome PostgresStore::revert(const std::string& period, const std::string& reverted_at) {
  return revert_pg_run(close_start(), period, reverted_at);
}

std::optional<CloseRecord> PostgresStore::close_in_force(const std::string& period) {
  return pg_close_in_force(c_, period);
}

}  // namespace cuopr::refhost
