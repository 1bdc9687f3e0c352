#include "refhost/store/sqlite/sqlite_store.h"

#include "refhost/store/sqlite/payroll_reader.h"
#include "refhost/store/sqlite/results_commit.h"
#include "refhost/store/sqlite/schema_check.h"
#include "refhost/store/sqlite/stored_results.h"

namespace cuopr::refhost {

SqliteStore::SqliteStore(const StoreAddress& address)
    : address_(address), db_(address.location, false, address.read_only) {}

std::vector<SchemaGap> SqliteStore::schema_gaps() { return refhost::schema_gaps(db_); }

PayrollRead SqliteStore::read_payroll(const PayrollScope& scope, unsigned readers) {
  return refhost::read_payroll(db_, address_.location, scope.period, scope.employee, readers);
}

void SqliteStore::check_related_rows(const Payroll& payroll, std::vector<DataFault>& faults, unsigned readers) {
  refhost::check_related_rows(db_, address_.location, payroll, faults, readers);
}

HostAnswers& SqliteStore::answers() {
  if (!answers_) answers_ = std::make_unique<SqliteAnswers>(db_.handle());
  return *answers_;
}

std::unique_ptr<ResultsCommit> SqliteStore::begin_commit(const PayrollScope& scope, const std::vector<Loan>& left_out) {
  return std::make_unique<SqliteResultsCommit>(db_, scope, left_out);
}

std::optional<PeriodHeading> SqliteStore::read_period_heading(const std::string& period) {
  return refhost::read_period_heading(db_, period);
}

std::vector<std::string> SqliteStore::stored_periods() { return refhost::stored_periods(db_); }

std::unique_ptr<StoredRows> SqliteStore::read_stored_rows(const std::string& period) {
  return refhost::read_stored_rows(db_, period);
}

std::vector<RunRecord> SqliteStore::read_run_records(const std::string& period) {
  return refhost::read_run_records(db_, period);
}

}  // namespace cuopr::refhost
