// The host routines answering from an SQLite database of the host's schema. The statement
// that the module hands to LIB really runs here, prepared once for each form of its text.
// Look-ups share one read transaction for a short while: one transaction a look-up would take
// and drop the file's lock several times a loan, and one for the whole run would keep every
// writer of a database in rollback journal mode waiting until the run ends.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <sqlite3.h>

#include "refhost/session/host_session.h"
#include "refhost/store/settings.h"
#include "refhost/store/sqlite/database.h"
#include "refhost/store/sqlite/expected_answers.h"
#include "refhost/text/sql_literals.h"

namespace cuopr::refhost {

class SqliteAnswers : public HostAnswers {
public:
  explicit SqliteAnswers(sqlite3* db);
  ~SqliteAnswers() override;
  void expect_loans(const std::vector<ExpectedLoan>& loans) override;
  std::optional<double> salary_base(std::string_view employee) override;
  std::string variable(std::string_view concept_code, std::string_view name) override;
  std::optional<std::string> system_variable(std::string_view name) override;
  double balance(std::string_view employee, std::string_view loan, std::string_view concept_code) override;
  bool lib_execute(std::string_view statement, std::string& error, std::string& driver_error) override;
  bool lib_fetch(std::uint8_t* lib_buffer, std::uint32_t size) override;

private:
  // A prepared LIB statement, with where its columns are.
  struct LibStatement {
    sqlite3_stmt* stmt = nullptr;
    int columns[6] = {-1, -1, -1, -1, -1, -1};
  };
  // Prepares a text that must be one query that changes nothing; false with the error texts.
  bool prepare_lib(std::string_view text, LibStatement& out, std::string& error, std::string& driver_error);
  void finish_lib_statement();
  // Ends the read transaction once it has lasted its slice (and no LIB statement is being
  // read), and begins one when none is open.
  void renew_read_transaction();
  static constexpr auto kReadSlice = std::chrono::milliseconds(20);

  void load_settings();

  sqlite3* db_;
  Statement salary_;
  Statement balance_;
  // The module asks for a loan's balance more than once; the same question within one read
  // transaction has the same answer.
  struct LastBalance {
    bool held = false;
    std::string employee, loan, concept_code;
    double saldo = 0.0;
  };
  LastBalance last_balance_;
  ExpectedAnswers expected_;
  bool reading_ = false;
  std::chrono::steady_clock::time_point reading_since_;
  bool settings_loaded_ = false;
  Settings settings_;
  // The statement being read: from the cache (reset when done) or prepared for this text alone
  // (finalized when done).
  LibStatement lib_;
  bool lib_cached_ = false;
  // Statements by their text with the string literals lifted out.
  std::unordered_map<std::string, LibStatement> lib_cache_;
  LiftedStatement lifted_;
};

}  // namespace cuopr::refhost
