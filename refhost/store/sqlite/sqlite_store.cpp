#include "refhost/store/sqlite/sqlite_store.h"

#include "refhost/store/sqlite/payroll_reader.h"
#include "refhost/store/sqlite/results_commit.h"
#include "refhost/store/sqlite/schema_check.h"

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

}  // namespace cuopr::refhost
