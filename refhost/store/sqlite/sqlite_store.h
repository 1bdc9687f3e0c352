// The reference host's store: an SQLite database of the payroll (loans, concept sets, periods,
// payroll types, salary records, settings, balances and the movements table LIB), and the host
// routines answering from it. The statement that the module hands to LIB really runs here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <sqlite3.h>

#include "refhost/session/host_session.h"
#include "refhost/store/sqlite/sql_literals.h"

namespace cuopr::refhost {

class Database {
public:
  // Opens (or, with create, creates) a database file; ":memory:" for one in memory.
  Database(const std::string& path, bool create, bool read_only = false);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  sqlite3* handle() const { return db_; }
  void exec(const char* sql);

private:
  sqlite3* db_ = nullptr;
};

class Statement {
public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, double value);
  Statement& bind(int index, std::int64_t value);
  Statement& bind_null(int index);
  bool step();  // true: a row; false: done; throws on error
  void reset();

private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void create_schema(Database& db);

// An amount column: REAL or INTEGER, or the texts "nan", "inf", "-inf" (SQLite keeps no NaN);
// NULL reads as 0.0.
double column_amount(sqlite3_stmt* stmt, int column);
std::string_view column_text(sqlite3_stmt* stmt, int column);
// Binds an amount so that column_amount reads it back exactly.
void bind_amount(Statement& stmt, int index, double value);

class SqliteAnswers : public HostAnswers {
public:
  explicit SqliteAnswers(sqlite3* db);
  ~SqliteAnswers() override;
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

  // Hashes texts and views alike, so that a look-up by view builds no string.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using TextMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
  void load_settings();

  sqlite3* db_;
  Statement salary_;
  Statement balance_;
  // The settings tables are small and read for every loan: held in memory from the first
  // look-up on (the database does not change while the routines answer from it).
  bool settings_loaded_ = false;
  std::unordered_map<std::string, TextMap, TextHash, std::equal_to<>> variables_;  // by concept, then name
  TextMap system_variables_;
  // The statement being read: from the cache (reset when done) or prepared for this text alone
  // (finalized when done).
  LibStatement lib_;
  bool lib_cached_ = false;
  // Statements by their text with the string literals lifted out.
  std::unordered_map<std::string, LibStatement> lib_cache_;
  LiftedStatement lifted_;
};

}  // namespace cuopr::refhost
