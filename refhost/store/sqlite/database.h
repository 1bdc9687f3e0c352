// An SQLite database of the host's schema: the connection, prepared statements, the schema,
// and the forms in which amounts are stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <sqlite3.h>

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

}  // namespace cuopr::refhost
