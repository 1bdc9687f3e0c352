// The store of the host's payroll: what a liquidation reads and writes, whatever engine
// holds it. A liquidation reaches the data only through this interface: the loans of a period
// with their records and the rows that the run will read, checked; the routines' answers and
// the statement on LIB; the commit of the results.
//
// A store is one connection of one process. Each process of a run (the parent and every
// worker) opens its own from the same StoreAddress; the address is therefore all that a
// worker needs to be given, and whatever the workers must share (a read view of the data,
// say) travels in it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "refhost/session/host_session.h"
#include "refhost/store/data_fault.h"
#include "refhost/store/loan_result.h"
#include "refhost/store/payroll.h"
#include "refhost/store/period_close.h"
#include "refhost/store/run_history.h"
#include "refhost/store/run_record.h"
#include "refhost/text/concept_names.h"

namespace cuopr::refhost {

// How long a store waits for a lock that another connection holds on its data, and what it
// does meanwhile. Every wait of the store is bounded by it: the reads of the data check, the
// routines' answers during the run and the commit.
struct LockWait {
  std::chrono::milliseconds limit{10000};
  // Asked again and again while the store waits, and between the writes of a commit: true
  // ends the wait or the commit at once (StoreGaveUp), before anything is committed.
  std::function<bool()> give_up;
  // Told once when a wait has lasted a moment: what the store waits for.
  std::function<void(const std::string& what)> waiting;
};

// Where the store is and how a process opens it.
struct StoreAddress {
  std::string location;  // the database file, or the URI of a PostgreSQL database
  bool read_only = true;
  // The read view that the stores of one run share, when the engine has one to share (an
  // exported PostgreSQL snapshot); empty: the store takes its own.
  std::string snapshot;
  LockWait lock_wait = {};
};

// A location is a PostgreSQL connection URI when it starts with postgresql:// or postgres://;
// anything else is a file path.
bool is_server_uri(std::string_view location);

// The location as messages show it: a URI without any part that may hold a password
// (refhost/store/postgres/pg_uri.h).
std::string shown_location(std::string_view location);

// False when the location is a database file that is not there. A database on a server is
// looked for when it is opened.
bool location_is_there(const std::string& location);

// The files that the database at a location occupies, as endings of the location's name: the
// file itself ("") and those that its engine keeps beside it; none for a database on a server.
std::vector<std::string> location_file_endings(std::string_view location);
// The files that the engine keeps for a location as it names them itself: an SQLite file's
// journal, WAL and shared memory beside the file that it opens, every link of the path
// followed. None for a database on a server.
std::vector<std::string> location_engine_files(const std::string& location);

// The engine's check of a database (--verify) as messages name it, and what its fault means.
struct VerifyWords {
  std::string check;   // "SQLite's integrity check"
  std::string damage;  // "its file is damaged"
};
VerifyWords verify_words(std::string_view location);

// A lock that another connection held on the store for longer than the lock wait allows.
class StoreLocked : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The commit of a run that read data which another connection has changed since: committing
// would write back what the run derived from the data as it was.
class StoreChanged : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A store that cannot be opened where it lies: no database file there (a folder, a device), or
// one that this user cannot open as it must be opened (a journal to roll back, a WAL database
// without its -shm, in a folder that may not be written). A file that opens but is no database
// of the schema is bad data instead.
class StoreUnopenable : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The database failed for a cause that is not its data: it cannot be reached, refuses the
// login, cancels a statement (a statement timeout, a shutdown), lacks what was asked of it (the
// extension that --verify uses), or lost the connection.
class StoreFailed : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A wait or a commit that LockWait::give_up ended; nothing was committed.
class StoreGaveUp : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The period is being committed by another run at this moment.
class StorePeriodBusy : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The period is closed: nothing is committed to its rows until it is reopened.
class StorePeriodClosed : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The part of a period that a run liquidates and a commit replaces: the whole period, or one
// employee's loans in it.
struct PayrollScope {
  std::string period;                   // CPR.PERIODO
  std::optional<std::string> employee;  // none: every employee
};

// A part of the schema that the store lacks, or holds in a form that would not keep its values
// as they were written: a whole table, or one column of a table.
struct SchemaGap {
  std::string table;
  std::string column;   // empty: the table itself
  std::string problem;  // empty: the part is missing; "is a view, not a table", "is declared 'TEXT': ..."
  // "it lacks table LIB", "it lacks column MSP.Per_I", "column MSP.Valor is declared 'TEXT': ..."
  std::string text() const {
    const std::string part = column.empty() ? "table " + table : "column " + table + "." + column;
    return problem.empty() ? "it lacks " + part : part + " " + problem;
  }
};

// The tables that keep the record of each committed run. A store that lacks them still holds
// the host's schema: the first commit creates them.
inline constexpr std::string_view kRunRecordTables[] = {"LIQUIDATION_RUNS", "LIQUIDATION_TOTALS"};

// Whether a later host added the table, or the column of the table: a database of an earlier
// host lacks it, and the host does without it (HOST_SETTINGS: the defaults) or adds it at the
// first commit (the run records; RESULTS.Payable, filled from Valor).
bool added_by_later_hosts(std::string_view table, std::string_view column = {});

// Whether only a commit writes the table (RESULTS and the run records): a run that commits
// nothing does not need it.
bool written_only_by_commits(std::string_view table);

struct PayrollRead {
  Payroll payroll;
  std::vector<DataFault> faults;
};

struct CommitCounts {
  std::size_t rows_replaced = 0;  // rows of the scope that were there before
  std::size_t rows_kept = 0;      // rows of the loans left out, kept as they were
  std::size_t rows_stored = 0;
  std::size_t loans_written_back = 0;
  std::int64_t run = 0;  // the number that the run's record was given
};

// One commit of a run's results, in one transaction: begun by Store::begin_commit, which
// removes the scope's earlier rows; fed the loans in loan order; stored by commit(). A commit
// destroyed before commit() rolls back and leaves the store as it was.
class ResultsCommit {
public:
  virtual ~ResultsCommit() = default;
  // The loan's rows go to RESULTS, and the MSP:F_Ult_Int and MSP:Per_I that the module
  // filled in back to the loan. Throws std::runtime_error when they cannot be stored,
  // StoreGaveUp when the lock wait's give_up says so.
  virtual void add(const Loan& loan, const LoanResult& result) = 0;
  // The record of the run, stored with its rows under the next run number (its `run` is not
  // read). Throws std::runtime_error when it cannot be stored.
  virtual void record_run(const RunRecord& record) = 0;
  // Throws std::runtime_error when the transaction cannot be committed, StoreGaveUp when the
  // lock wait's give_up says so before the commit is made; once it is made, nothing gives up.
  virtual CommitCounts commit() = 0;
};

// A store notes the state of its data when it is opened, before anything is read from it:
// whatever a run reads afterwards, through this store or any other opened after it, is what
// begin_commit compares against.
class Store {
public:
  virtual ~Store() = default;

  // The address from which the other processes of a run open their stores: they read what
  // this store reads (on PostgreSQL, its very snapshot).
  virtual StoreAddress shared_address() const = 0;

  // What opening the store had to repair before anything could be read (a commit that was
  // killed halfway, rolled back), one line each; empty when nothing.
  virtual std::vector<std::string> repairs() const = 0;

  // The faults that the engine finds in its files (their structure, and its indexes against
  // their tables), one line each; empty when it finds none. Values that are wrong but well
  // formed and in no index are not found.
  virtual std::vector<std::string> verify() = 0;

  // True when another connection has written to the store since it was opened.
  virtual bool changed_since_opened() = 0;

  // The parts of the host's schema that the store lacks or holds in a form that would not
  // keep their values (other tables and extra columns do not count), in the order of the schema.
  virtual std::vector<SchemaGap> schema_gaps() = 0;

  // The period and its payroll type, and the loans of the scope (in the order EMPLEADO,
  // N_PRESTAMO) with their concept sets, each placed in the layout of its record; every row
  // and column read is checked, and the faults collected, never thrown. `readers`
  // connections may read side by side; the result is the same. Throws std::runtime_error
  // when a table that the run needs cannot be read at all.
  virtual PayrollRead read_payroll(const PayrollScope& scope, unsigned readers) = 0;

  // Checks the rows that the host routines and the statement on LIB will read for these
  // loans: the settings, their salary records (HSL), the balances of their capital concepts
  // (BALANCES) and their movements (LIB), and that no key of these is held by two rows. A
  // LIB table that the statement cannot read is left to the run, where the statement fails
  // and the stop prompt decides. The faults come in the same order for any number of readers.
  virtual void check_related_rows(const Payroll& payroll, std::vector<DataFault>& faults, unsigned readers) = 0;

  // The host routines and the statement on LIB, answering from this store; valid as long as
  // the store is.
  virtual HostAnswers& answers() = 0;

  // Begins the commit of the scope's results, which must end before the store does; no other
  // connection writes to the store until it ends. The rows of the loans left out of the run
  // (for bad data) stay as they are; every other row of the scope is replaced. Throws
  // StoreChanged when another connection has written to the store since it was opened
  // (anything the run read may be stale), StoreLocked when the lock is not had within the lock
  // wait, StoreGaveUp when the wait was given up, std::runtime_error when the store cannot be
  // written.
  virtual std::unique_ptr<ResultsCommit> begin_commit(const PayrollScope& scope, const std::vector<Loan>& left_out) = 0;

  // What a period's report reads. Each throws std::runtime_error when the store cannot be read.
  // The period's row of CPR; none when CPR holds no such period.
  virtual std::optional<PeriodHeading> read_period_heading(const std::string& period) = 0;
  // The periods of which RESULTS holds rows, in byte order.
  virtual std::vector<std::string> stored_periods() = 0;
  // The period's rows in RESULTS; the rows are read as next() asks for them, and must be done
  // with before the store is.
  virtual std::unique_ptr<StoredRows> read_stored_rows(const std::string& period) = 0;
  // The records of the period's commits, in the order of the commits; none when the store
  // keeps no records (a database of an earlier host, before its first commit).
  virtual std::vector<RunRecord> read_run_records(const std::string& period) = 0;
  // The settings of money in HOST_SETTINGS; the defaults when the store has no such table.
  // Throws std::runtime_error for a value that is no setting (the message names it).
  virtual MoneySettings read_money_settings() = 0;
  // The names of the concepts in CONCEPTS, by code; none when the store has no such table.
  virtual ConceptNames read_concept_names() = 0;

  // The close of a period (period_close.h), in one transaction with every guarantee of a
  // commit: begun as begin_commit begins (StoreChanged, StoreLocked, StoreGaveUp), it reads the
  // period's ledger. Throws StorePeriodClosed when the period is closed.
  virtual std::unique_ptr<PeriodClose> begin_close(const std::string& period) = 0;
  // Puts back every value of the period's close in force, in one transaction begun as a
  // commit's, unless a value changed since the close (the outcome names the rows; nothing is
  // put back). With dry_run nothing is written.
  virtual ReopenOutcome reopen(const std::string& period, const std::string& reopened_at, bool dry_run) = 0;
  // Adds the period to CPR, in one transaction; the refusal when CPR holds it already, or
  // another period that overlaps it, or TNM no such payroll type (nothing is added); none when
  // it was added.
  virtual std::optional<std::string> add_period(const NewPeriod& period) = 0;
  // The runs (and their reverts) and the closes of the period, or of every period.
  virtual RunHistory read_history(const std::optional<std::string>& period) = 0;
  // Puts back the rows that the period's last run (not reverted) replaced, its own rows kept in
  // the history, in one transaction begun as a commit's. Throws StorePeriodClosed on a closed
  // period.
  virtual RevertOutcome revert(const std::string& period, const std::string& reverted_at) = 0;
  // The period's close in force; none when the period is open.
  virtual std::optional<CloseRecord> close_in_force(const std::string& period) = 0;
};

// Opens the store at the address. Throws std::runtime_error when it cannot.
std::unique_ptr<Store> open_store(const StoreAddress& address);

}  // namespace cuopr::refhost
