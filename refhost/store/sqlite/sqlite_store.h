// The store on an SQLite database file of the host's schema (docs/schema.md): one connection,
// with more opened to the same file where the data is read side by side.
#pragma once

#include <memory>

#include "refhost/store/sqlite/database.h"
#include "refhost/store/sqlite/sqlite_answers.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

class SqliteStore : public Store {
public:
  // Throws std::runtime_error when the file cannot be opened.
  explicit SqliteStore(const StoreAddress& address);

  std::vector<SchemaGap> schema_gaps() override;
  PayrollRead read_payroll(const PayrollScope& scope, unsigned readers) override;
  void check_related_rows(const Payroll& payroll, std::vector<DataFault>& faults, unsigned readers) override;
  HostAnswers& answers() override;
  std::unique_ptr<ResultsCommit> begin_commit(const PayrollScope& scope, const std::vector<Loan>& left_out) override;
  std::optional<PeriodHeading> read_period_heading(const std::string& period) override;
  std::vector<std::string> stored_periods() override;
  std::unique_ptr<StoredRows> read_stored_rows(const std::string& period) override;
  std::vector<RunRecord> read_run_records(const std::string& period) override;

private:
  StoreAddress address_;
  Database db_;
  std::unique_ptr<SqliteAnswers> answers_;
};

}  // namespace cuopr::refhost
