// An SQLite database of the host's schema: the connection, prepared statements, the schema,
// and the forms in which amounts are stored.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "refhost/store/store.h"

namespace cuopr::refhost {

// A connection. Whenever another connection's lock keeps it from reading or writing, it waits
// as its LockWait says; a lock that outlasts the wait is StoreLocked, a wait given up is
// StoreGaveUp, and any other failure std::runtime_error, each naming the file.
class Database {
public:
  // Opens (or, with create, creates) a database file; ":memory:" for one in memory.
  Database(const std::string& path, bool create, bool read_only = false, LockWait wait = {});
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  sqlite3* handle() const { return db_; }
  const std::string& path() const { return path_; }
  // Another connection to the same file, read-only, with the same lock wait.
  std::unique_ptr<Database> open_again() const;
  void exec(const char* sql);
  // Throws what the result code of a failed call on this connection stands for.
  [[noreturn]] void fail(int code, const std::string& what) const;

  // How long this connection waits for a lock, and whom to ask whether to give up.
  const LockWait& lock_wait() const { return wait_; }

private:
  static int on_busy(void* self, int count);

  sqlite3* db_ = nullptr;
  std::string path_;
  LockWait wait_;
  // The wait under way: when it began, whether it was told, whether it was given up.
  std::chrono::steady_clock::time_point wait_began_;
  bool wait_told_ = false;
  bool gave_up_ = false;
};

// Throws what the result code of a failed call on the connection stands for, as its Database
// does (plainly for a connection opened some other way).
[[noreturn]] void fail_on(sqlite3* db, int code, const std::string& what);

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
  bool step();  // true: a row; false: done; throws as Database::fail does
  void reset();

private:
  void bound(int rc) const;

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void create_schema(Database& db);

// Whether the database holds a table of that name, in any case.
bool table_exists(Database& db, std::string_view table);

// An amount column: REAL or INTEGER, or the texts "nan", "inf", "-inf" (SQLite keeps no NaN);
// NULL reads as 0.0.
double column_amount(sqlite3_stmt* stmt, int column);
std::string_view column_text(sqlite3_stmt* stmt, int column);
// Binds an amount so that column_amount reads it back exactly.
void bind_amount(Statement& stmt, int index, double value);

}  // namespace cuopr::refhost
