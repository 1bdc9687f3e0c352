#include "refhost/store/postgres/postgres_store.h"

#include "refhost/store/postgres/pg_payroll_reader.h"
#include "refhost/store/postgres/pg_results_commit.h"
#include "refhost/store/postgres/pg_schema_check.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

std::string list_of(const std::vector<std::string>& tables) {
  std::string out;
  for (const auto& t : tables) out += (out.empty() ? "" : ", ") + t;
  return out;
}

}  // namespace

void PostgresStore::begin_on_snapshot(PgConnection& c, const std::string& snapshot) {
  c.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SET TRANSACTION SNAPSHOT " + sql_quoted(snapshot));
}

PostgresStore::PostgresStore(const StoreAddress& address)
    : address_(address), session_{address.lock_wait.limit, address.lock_wait.give_up}, c_(address.location, session_) {
  if (!address_.snapshot.empty()) {
    snapshot_ = address_.snapshot;
    begin_on_snapshot(c_, snapshot_);
    return;
  }
  tables_ = pg_tables_present(c_);
  // The locks come before the snapshot: a TRUNCATE committed after the snapshot would show
  // its table empty to it.
  c_.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  if (!tables_.empty()) c_.exec("LOCK TABLE " + list_of(tables_) + " IN ACCESS SHARE MODE");
  PgParams none;
  const PgResult r = c_.query("SELECT pg_export_snapshot(), pg_current_snapshot()::text", none, false);
  snapshot_ = std::string(r.bytes(0, 0));
  const std::string current(r.bytes(0, 1));  // "xmin:xmax:xip,..."
  snapshot_xmin_ = std::stoull(current.substr(0, current.find(':')));
}

PostgresStore::~PostgresStore() = default;

StoreAddress PostgresStore::shared_address() const {
  StoreAddress shared = address_;
  shared.read_only = true;
  shared.snapshot = snapshot_;
  return shared;
}

std::vector<SchemaGap> PostgresStore::schema_gaps() { return pg_schema_gaps(c_); }

PayrollRead PostgresStore::read_payroll(const PayrollScope& scope, unsigned) {
  scope_ = scope;
  return pg_read_payroll(c_, scope);
}

void PostgresStore::check_related_rows(const Payroll& payroll, std::vector<DataFault>& faults, unsigned) {
  bool lib_present = false;
  for (const auto& t : pg_tables_present(c_)) lib_present = lib_present || t == "LIB";
  pg_check_related_rows(c_, scope_, payroll, faults, lib_present);
}

HostAnswers& PostgresStore::answers() {
  if (!answers_) {
    PgConnection* c = &c_;
    if (address_.snapshot.empty()) {
      answering_ = std::make_unique<PgConnection>(address_.location, session_);
      begin_on_snapshot(*answering_, snapshot_);
      c = answering_.get();
    }
    answers_ = std::make_unique<PgAnswers>(*c, [this, c] {
      c->exec("ROLLBACK");
      begin_on_snapshot(*c, snapshot_);
    });
  }
  return *answers_;
}

std::unique_ptr<ResultsCommit> PostgresStore::begin_commit(const PayrollScope& scope,
                                                           const std::vector<Loan>& left_out) {
  if (address_.read_only || !address_.snapshot.empty())
    throw std::logic_error("a commit needs the run's own store, opened for writing");
  return std::make_unique<PgResultsCommit>(address_.location, session_, c_, snapshot_xmin_, tables_, scope, left_out);
}

}  // namespace cuopr::refhost
