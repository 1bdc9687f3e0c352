// The store on a PostgreSQL database of the host's schema (docs/schema.md), named by a
// connection URI. Every store of one run reads one snapshot: the first store opened (the
// run's own) begins a read-only REPEATABLE READ transaction, takes a share lock on the
// schema's tables (so that no TRUNCATE or ALTER slips under it) and exports its snapshot; the
// address it gives to the workers carries the snapshot, and their stores import it into
// read-only transactions of their own. The first store keeps its transaction to the end of
// the run, and a commit compares the tables with that snapshot before it writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "refhost/store/postgres/pg_answers.h"
#include "refhost/store/postgres/pg_connection.h"
#include "refhost/store/postgres/pg_period_close.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

class PostgresStore : public Store {
public:
  // Throws std::runtime_error when the server cannot be reached or the snapshot not had.
  explicit PostgresStore(const StoreAddress& address);
  ~PostgresStore() override;

  StoreAddress shared_address() const override;
  // The server keeps its files whole: nothing for a store to repair.
  std::vector<std::string> repairs() const override { return {}; }
  // amcheck's check of the schema's B-tree indexes against their tables (bt_index_check with
  // heapallindexed). Throws std::runtime_error when the database has no amcheck.
  std::vector<std::string> verify() override;
  // Every store of the run reads the run's snapshot: what others write meanwhile is in none of
  // its rows, which never mix two states of the data.
  bool changed_since_opened() override { return false; }
  std::vector<SchemaGap> schema_gaps() override;
  PayrollRead read_payroll(const PayrollScope& scope, unsigned readers) override;
  void check_related_rows(const Payroll& payroll, std::vector<DataFault>& faults, unsigned readers) override;
  HostAnswers& answers() override;
  std::unique_ptr<ResultsCommit> begin_commit(const PayrollScope& scope, const std::vector<Loan>& left_out) override;
  std::optional<PeriodHeading> read_period_heading(const std::string& period) override;
  std::vector<std::string> stored_periods() override;
  std::unique_ptr<StoredRows> read_stored_rows(const std::string& period) override;
  std::vector<RunRecord> read_run_records(const std::string& period) override;
  MoneySettings read_money_settings() override;
  ConceptNames read_concept_names() override;
  std::unique_ptr<PeriodClose> begin_close(const std::string& period) override;
  ReopenOutcome reopen(const std::string& period, const std::string& reopened_at, bool dry_run) override;
  std::optional<CloseRecord> close_in_force(const std::string& period) override;
  std::optional<std::string> add_period(const NewPeriod& period) override;
  RunHistory read_history(const std::optional<std::string>& period) override;
  RevertOutcome revert(const std::string& period, const std::string& reverted_at) override;

private:
  // What the close and the reopen begin their transaction from.
  PgCloseStart close_start();
  // Begins the read transaction on the snapshot that the address names.
  static void begin_on_snapshot(PgConnection& c, const std::string& snapshot);

  StoreAddress address_;
  PgSession session_;
  PgConnection c_;
  std::vector<std::string> tables_;  // of the schema, those that the database holds
  std::string snapshot_;             // the exported (or imported) snapshot
  std::uint64_t snapshot_xmin_ = 0;
  PayrollScope scope_;  // of the last read_payroll
  // The routines answer on a connection that imports the snapshot, so that a statement that
  // fails can begin its transaction again on the same snapshot.
  std::unique_ptr<PgConnection> answering_;
  std::unique_ptr<PgAnswers> answers_;
};

}  // namespace cuopr::refhost
