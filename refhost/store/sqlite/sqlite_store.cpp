/*
 * Serves the Store interface from one SQLite connection, mostly by handing that connection to free
 * functions. Construction repairs the file, opens it and notes its data version, in that order.
 * Commits, closes, reopenings and reverts are given that noted version, not a fresh one, which
 * ties them to the state the store was opened on. Adding a period is the exception and reads the
 * version anew.
 */
#include "refhost/store/sqlite/sqlite_store.h"

#include "refhost/store/sqlite/payroll_reader.h"
#include "refhost/store/sqlite/results_commit.h"
#include "refhost/store/sqlite/schema_check.h"
#include "refhost/store/sqlite/sqlite_period_close.h"
#include "refhost/store/sqlite/sqlite_run_history.h"
#include "refhost/store/sqlite/store_opening.h"
#include "refhost/store/sqlite/stored_results.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {

// The members are initialised in the order of their declaration, so the rollback runs before db_
// opens. Moving repairs_ below db_ in the class would reverse that.
SqliteStore::SqliteStore(const StoreAddress& address)
    : address_(address),
      repairs_(roll_back_cut_off_commit(address.location, address.lock_wait)),
      db_(address.location, false, address.read_only, address.lock_wait) {
  try {
    // SQLite opens a file lazily, so damage or missing access may show only at this first read.
    data_version_ = data_version(db_);
  } catch (const StoreLocked&) {
    // Lock failures go out unchanged and must be caught ahead of the general handler, which would
    // look for a cause in the file or its folder.
    throw;
  } catch (const StoreGaveUp&) {
    throw;
  } catch (const std::exception& e) {
    // Throws its own explanation when the folder is the cause; otherwise it returns and the
    // original failure is rethrown below.
    explain_unreadable(address.location, sqlite3_errcode(db_.handle()), e);
    throw;
  }
}

std::vector<std::string> SqliteStore::verify() {
  // SQLite's integrity check: every page and record well formed, keys in order, no page lost
  // or used twice, every index holding exactly its table's rows, UNIQUE and NOT NULL kept. Its
  // quick check leaves out the indexes, and so most of the damage that changes a run's rows
  // (a flipped bit in a key or in an index page). Some damage stops the check itself: that is
  // a finding too.
  std::vector<std::string> faults;
  Statement check(db_.handle(), "PRAGMA integrity_check");
  for (;;) {
    // Steps the statement directly to see the raw result code, which separates damage, a finding,
    // from other errors, which are failures of the check itself.
    const int rc = sqlite3_step(check.get());
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) {
      faults.push_back(std::string("the check stopped: ") + sqlite3_errmsg(db_.handle()));
      break;
    }
    if (rc != SQLITE_ROW) db_.fail(rc, "PRAGMA integrity_check failed");
    const std::string line(column_text(check.get(), 0));
    // A sound database yields the single row "ok", so an empty result means no fault. By default
    // SQLite stops reporting after 100 faults.
    if (line != "ok") faults.push_back(line);
  }
  return faults;
}

// SQLite's data version moves when another connection commits, not for this connection's own
// writes.
bool SqliteStore::changed_since_opened() { return data_version(db_) != data_version_; }

StoreAddress SqliteStore::shared_address() const {
  StoreAddress shared = address_;
  shared.read_only = true;
  return shared;
}

// The refhost:: here and below is needed: an unqualified name would find the member function of
// the same name and hide the free one.
std::vector<SchemaGap> SqliteStore::schema_gaps() { return refhost::schema_gaps(db_); }

// The location goes along with the connection because further readers need connections of their
// own to the same file.
PayrollRead SqliteStore::read_payroll(const PayrollScope& scope, unsigned readers) {
  return refhost::read_payroll(db_, address_.location, scope.period, scope.employee, readers);
}

void SqliteStore::check_related_rows(const Payroll& payroll, std::vector<DataFault>& faults, unsigned readers) {
  refhost::check_related_rows(db_, address_.location, payroll, faults, readers);
}

// Made at the first call and then kept, so later calls return the same object. It uses the handle
// of db_, which is declared earlier and therefore outlives it.
HostAnswers& SqliteStore::answers() {
  if (!answers_) answers_ = std::make_unique<SqliteAnswers>(db_.handle());
  return *answers_;
}

std::unique_ptr<ResultsCommit> SqliteStore::begin_commit(const PayrollScope& scope, const std::vector<Loan>& left_out) {
  return std::make_unique<SqliteResultsCommit>(db_, scope, left_out, data_version_);
}

std::optional<PeriodHeading> SqliteStore::read_period_heading(const std::string& period) {
  return refhost::read_period_heading(db_, period);
}

std::vector<std::string> SqliteStore::stored_periods() { return refhost::stored_periods(db_); }

std::unique_ptr<StoredRows> SqliteStore::read_stored_rows(const std::string& period) {
  return refhost::read_stored_rows(db_, period);
}

MoneySettings SqliteStore::read_money_settings() { return refhost::read_money_settings(db_); }
ConceptNames SqliteStore::read_concept_names() { return refhost::read_concept_names(db_); }

std::vector<RunRecord> SqliteStore::read_run_records(const std::string& period) {
  return refhost::read_run_records(db_, period);
}

// The close is begun before the check for an earlier one; if that check throws, the unique_ptr
// destroys the close just begun.
std::unique_ptr<PeriodClose> SqliteStore::begin_close(const std::string& period) {
  auto close = begin_sqlite_close(db_, period, data_version_);
  if (const auto closed = sqlite_close_in_force(db_, period))
    throw StorePeriodClosed("PERIODO " + sql_quoted(period) + " was closed at " + closed->closed_at + " by " +
                            closed->closed_by);
  return close;
}

ReopenOutcome SqliteStore::reopen(const std::string& period, const std::string& reopened_at, bool dry_run) {
  return reopen_sqlite_period(db_, period, data_version_, reopened_at, dry_run);
}

// Returns the reason for a refusal, or nothing when the period was added. Changes made by others
// since the store was opened do not matter here, because the refusal is judged afresh inside the
// transaction.
std::optional<std::string> SqliteStore::add_period(const NewPeriod& p) {
  SqliteResultsCommit::Transaction transaction(db_, data_version(db_));
  // Leaves before the INSERT and the commit, so a refused period writes no row.
  if (auto refusal = refusal_of_new_period(db_, p)) return refusal;
  Statement add(db_.handle(), "INSERT INTO CPR (PERIODO, TNM, F_Ini, F_Fin) VALUES (?1, ?2, ?3, ?4)");
  add.bind(1, std::string_view(p.id)).bind(2, std::string_view(p.payroll_type));
  add.bind(3, std::string_view(p.first_day)).bind(4, std::string_view(p.last_day));
  add.step();
  transaction.commit();
  return std::nullopt;
}

RunHistory SqliteStore::read_history(const std::optional<std::string>& period) {
  return read_sqlite_history(db_, period);
}

RevertOutcome SqliteStore::revert(const std::string& period, const std::string& reverted_at) {
  return revert_sqlite_run(db_, period, data_version_, reverted_at);
}

std::optional<CloseRecord> SqliteStore::close_in_force(const std::string& period) {
  return sqlite_close_in_force(db_, period);
}

}  // namespace cuopr::refhost
