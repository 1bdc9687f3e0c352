// The store on an SQLite database file of the host's schema (docs/schema.md): one connection,
// with more opened to the same file where the data is read side by side. Opening it rolls back
// a commit that was cut off (store_opening.h) and notes the connection's data version, which
// the commit compares.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "refhost/store/sqlite/database.h"
#include "refhost/store/sqlite/sqlite_answers.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

class SqliteStore : public Store {
public:
  // Throws std::runtime_error when the file cannot be opened or read, StoreLocked when it stays
  // locked.
  explicit SqliteStore(const StoreAddress& address);

  StoreAddress shared_address() const override;
  std::vector<std::string> repairs() const override { return repairs_; }
  std::vector<std::string> verify() override;
  bool changed_since_opened() override;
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
  StoreAddress address_;
  std::vector<std::string> repairs_;
  Database db_;
  std::int64_t data_version_ = 0;  // when the store was opened
  std::unique_ptr<SqliteAnswers> answers_;
};

}  // namespace cuopr::refhost
