// The commit of a liquidation's results to PostgreSQL, in one transaction of a connection of
// its own: the loans' rows in RESULTS (those of the run's scope replaced) and the
// MSP:F_Ult_Int and MSP:Per_I that the module filled in, written back to MSP. Before it writes,
// the commit takes an advisory lock on the period (another run committing the same period is
// refused at once, never interleaved), locks the schema's tables against other writers for
// the little while the commit lasts (bounded by lock_timeout), and compares them with the
// run's snapshot: a table changed since the run read it refuses the commit. A commit destroyed
// before commit() is rolled back by the server when its connection ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "refhost/store/postgres/pg_connection.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

class PgResultsCommit : public ResultsCommit {
public:
  // `snapshot`: the connection that holds the run's snapshot, `snapshot_xmin` its xmin;
  // `tables`: the schema's tables that the database holds. The rows of the loans left out stay
  // as they are.
  PgResultsCommit(const std::string& uri, const PgSession& session, PgConnection& snapshot, std::uint64_t snapshot_xmin,
                  const std::vector<std::string>& tables, const PayrollScope& scope, const std::vector<Loan>& left_out);
  ~PgResultsCommit() override;
  PgResultsCommit(const PgResultsCommit&) = delete;
  PgResultsCommit& operator=(const PgResultsCommit&) = delete;

  void add(const Loan& loan, const LoanResult& result) override;
  void record_run(const RunRecord& record) override;
  CommitCounts commit() override;

private:
  void send_rows();
  // Ends the copy of the rows into RESULTS, once.
  void end_rows();

  PgConnection c_;
  std::string period_;
  std::string rows_;  // COPY text not yet sent
  // The write-back, as the elements of text arrays.
  std::string employees_, numbers_, dates_, days_;
  std::size_t written_back_ = 0;
  bool rows_ended_ = false;
  CommitCounts counts_;
};

// The advisory lock key of a period: (class, key) of pg_try_advisory_xact_lock(int, int).
std::pair<std::int32_t, std::int32_t> period_lock_key(const std::string& period);

}  // namespace cuopr::refhost
