// The commit of a liquidation's results to the SQLite database: the loans' rows in RESULTS
// (those of the run's scope replaced, so that a second run of the same period replaces the
// first and never doubles it), and the MSP:F_Ult_Int and MSP:Per_I that the module filled in,
// written back to MSP, and the record of the run. Either all of it is stored or none.
//
// The transaction is exclusive from its start: every wait for other connections happens at
// BEGIN, within the lock wait, and none while it writes. It goes on only when nothing was
// committed to the file since the run's store was opened: SQLite's data version of the
// connection, which moves whenever another connection commits, is the same as then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "refhost/store/sqlite/database.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

class SqliteResultsCommit : public ResultsCommit {
public:
  // Begins the transaction on the connection, waiting as its lock wait says for the other
  // connections' transactions to end; throws StoreChanged when the connection's data version
  // is no longer `data_version_read`. Then removes the scope's earlier rows but those of the
  // loans left out.
  SqliteResultsCommit(Database& db, const PayrollScope& scope, const std::vector<Loan>& left_out,
                      std::int64_t data_version_read);
  ~SqliteResultsCommit() override;
  SqliteResultsCommit(const SqliteResultsCommit&) = delete;
  SqliteResultsCommit& operator=(const SqliteResultsCommit&) = delete;

  void add(const Loan& loan, const LoanResult& result) override;
  // Creates the tables of the run records when the database lacks them.
  void record_run(const RunRecord& record) override;
  CommitCounts commit() override;

  // Rolls back unless committed, also when the constructor fails past BEGIN.
  class Transaction {
  public:
    Transaction(Database& db, std::int64_t data_version_read);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

  private:
    Database& db_;
    bool done_ = false;
  };

private:
  Database& db_;
  std::string period_;
  Transaction transaction_;
  std::unique_ptr<Statement> insert_;
  std::unique_ptr<Statement> write_back_;
  CommitCounts counts_;
};

// The connection's data version: it moves whenever another connection has committed to the
// file since the last time it was read.
std::int64_t data_version(Database& db);

}  // namespace cuopr::refhost
