// The salary records and balances of the loans that the next calls are about, read for a run
// of them at a time by one range scan of each table's key instead of one look-up a question.
// An answer is given here only where the look-up, in the same read transaction, would give
// the same: the table keeps its key unique, the key's columns compare their texts as bytes
// (BINARY), the scan went through an index, and the question's employee lies within the range
// read. Anything else is left to the look-up.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "refhost/session/host_session.h"
#include "refhost/store/sqlite/database.h"

namespace cuopr::refhost {

class ExpectedAnswers {
public:
  explicit ExpectedAnswers(sqlite3* db);
  ~ExpectedAnswers();
  void expect(const std::vector<ExpectedLoan>& loans);
  // What was read came from the read transaction that has just ended.
  void forget() { read_ = false; }
  // The outer nullopt: not known here.
  std::optional<std::optional<double>> salary_base(std::string_view employee);
  std::optional<double> balance(std::string_view employee, std::string_view loan, std::string_view concept_code);

private:
  struct Balance {
    std::string employee, loan, concept_code;
    double saldo = 0.0;
  };
  bool usable();
  // Whether the rows around the employee are read (reading them when it is an expected one).
  bool within_read(std::string_view employee);
  void read_from(std::size_t first);

  static constexpr std::size_t kLoansARead = 64;

  sqlite3* db_;
  std::optional<bool> usable_;
  std::unique_ptr<Statement> salaries_scan_, balances_scan_;
  std::vector<std::string> employees_;  // of the expected loans, in key order
  std::size_t next_ = 0;                // the expected loan after those read
  bool read_ = false;
  std::string low_, high_;  // the employees read: from low_ to high_, both included
  std::vector<std::pair<std::string, double>> salaries_;
  std::vector<Balance> balances_;
  std::size_t salaries_used_ = 0, balances_used_ = 0;
};

}  // namespace cuopr::refhost
