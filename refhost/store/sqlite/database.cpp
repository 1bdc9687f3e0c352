/*
 * Wraps an SQLite connection and its statements so that their failures come out as exceptions. A
 * Statement holds only the raw handle, so each Database enters itself in a shared map, where
 * fail_on finds it and lets it word the failure with its path and lock limit. on_busy does the
 * waiting for locks and leaves in gave_up_ whether the caller ended the wait, which fail reads
 * afterwards. The helpers at the end carry amounts, NaN included, into and out of columns.
 */
#include "refhost/store/sqlite/database.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "refhost/store/sqlite/database_files.h"
#include "refhost/store/sqlite/lock_holders.h"
#include "refhost/store/sqlite/schema.sql.h"
#include "refhost/text/number_text.h"

namespace cuopr::refhost {
namespace {

// The Database of each open connection, for the failures of its statements.
std::mutex connections_mutex;
std::unordered_map<sqlite3*, const Database*> connections;

// The mutex covers the look-up only, so the Database must outlive the caller's use of the pointer.
const Database* connection_of(sqlite3* db) {
  const std::lock_guard<std::mutex> hold(connections_mutex);
  const auto found = connections.find(db);
  return found == connections.end() ? nullptr : found->second;
}

// A wait is told once it has lasted this long: shorter ones are the ordinary traffic of a
// shared file.
constexpr auto kTellAfter = std::chrono::milliseconds(250);
// Also bounds how late a freed lock or a give-up is noticed.
constexpr auto kLongestSleep = std::chrono::milliseconds(50);

std::string seconds_text(std::chrono::milliseconds wait) {
  return number_text(static_cast<double>(wait.count()) / 1000.0, kMessageSpelling) + " s";
}

}  // namespace

Database::Database(const std::string& path, bool create, bool read_only, LockWait wait)
    : path_(path), wait_(std::move(wait)) {
  // create has no effect with read_only. SQLITE_OPEN_NOMUTEX below leaves out the connection's own
  // mutex, so only one thread at a time may use it.
  const int flags = read_only ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
  if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which carries the message. Copy it before
    // closing, and close here, because the destructor does not run when the constructor throws.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreUnopenable("cannot open database " + path + ": " + message);
  }
  // With extended codes off, variants such as SQLITE_BUSY_SNAPSHOT arrive as plain SQLITE_BUSY,
  // which is what fail compares with.
  sqlite3_extended_result_codes(db_, 0);
  // SQLite keeps this pointer, and so does the map, so the object must not move while the
  // connection is open.
  sqlite3_busy_handler(db_, on_busy, this);
  const std::lock_guard<std::mutex> hold(connections_mutex);
  connections[db_] = this;
}

Database::~Database() {
  {
    const std::lock_guard<std::mutex> hold(connections_mutex);
    // Erase before closing: once closed, the handle's address can be reused by another thread's
    // new connection, whose entry a later erase would remove.
    connections.erase(db_);
  }
  // Statements must be finalized by now, or SQLite refuses to close the connection.
  sqlite3_close(db_);
}

std::unique_ptr<Database> Database::open_again() const { return std::make_unique<Database>(path_, false, true, wait_); }

// SQLite calls this each time a lock that it needs is held by another connection, with a count
// that starts at 0 for each lock; 0 back makes the call fail with SQLITE_BUSY.
int Database::on_busy(void* self, int count) {
  auto& d = *static_cast<Database*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) {
    d.wait_began_ = now;
    d.wait_told_ = false;
    d.gave_up_ = false;
  }
  // Asked before the limit is checked, so that a wait ended by the caller is never taken for one
  // that ran out.
  if (d.wait_.give_up && d.wait_.give_up()) {
    d.gave_up_ = true;
    return 0;
  }
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - d.wait_began_);
  if (waited >= d.wait_.limit) return 0;
  if (!d.wait_told_ && waited >= kTellAfter && d.wait_.waiting) {
    d.wait_told_ = true;
    const std::string holders = lock_holders(database_files_of(d.db_));
    d.wait_.waiting("waiting for the lock on " + d.path_ + (holders.empty() ? "" : ", held by " + holders) +
                    ", for at most " + seconds_text(d.wait_.limit));
  }
  // Short sleeps at first, so that a lock held for a moment costs a moment.
  const auto sleep =
      std::min({std::chrono::milliseconds(1 << std::min(count, 6)), kLongestSleep, d.wait_.limit - waited});
  // The sleeps run 1, 2, 4, 8, 16, 32, then 50 ms, since 1 << 6 is 64 and the cap applies. The
  // last is cut to what remains of the limit.
  std::this_thread::sleep_for(sleep);
  return 1;
}

// Always throws. Giving up also surfaces as SQLITE_BUSY, so gave_up_ must be tested before the
// lock message. Neither of those two messages uses what, which is why exec may pass it empty.
void Database::fail(int code, const std::string& what) const {
  if (code == SQLITE_INTERRUPT || ((code == SQLITE_BUSY || code == SQLITE_LOCKED) && gave_up_))
    throw StoreGaveUp("the wait for " + path_ + " was given up");
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
    const std::string holders = lock_holders(database_files_of(db_));
    throw StoreLocked(path_ + " stayed locked" +
                      (holders.empty() ? std::string(" by another connection") : ", held by " + holders + ",") +
                      " for longer than the " + seconds_text(wait_.limit) + " that the run waits for a lock");
  }
  throw std::runtime_error(what + ": " + sqlite3_errmsg(db_));
}

void Database::exec(const char* sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == SQLITE_INTERRUPT) fail(rc, "");
    throw std::runtime_error("database error: " + message);
  }
}

// The general message serves a handle that has no Database in the map.
void fail_on(sqlite3* db, int code, const std::string& what) {
  if (const Database* d = connection_of(db)) d->fail(code, what);
  throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

// The length is passed, so sql needs no terminating NUL. Only the first statement in the text is
// compiled.
Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) fail_on(db, rc, "cannot prepare \"" + std::string(sql) + "\"");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// SQLite copies the text (SQLITE_TRANSIENT), so the view need only last for this call. Indexes
// start at 1.
Statement& Statement::bind(int index, std::string_view text) {
  // An empty view may have no data pointer, which SQLite would bind as NULL instead of ''.
  bound(sqlite3_bind_text(stmt_, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT));
  return *this;
}
Statement& Statement::bind(int index, double value) {
  bound(sqlite3_bind_double(stmt_, index, value));
  return *this;
}
Statement& Statement::bind(int index, std::int64_t value) {
  bound(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}
Statement& Statement::bind_null(int index) {
  bound(sqlite3_bind_null(stmt_, index));
  return *this;
}

// A parameter that is not bound stays NULL, which would be stored as if it were the value.
void Statement::bound(int rc) const {
  if (rc != SQLITE_OK) fail_on(db_, rc, std::string("cannot bind a value to \"") + sqlite3_sql(stmt_) + "\"");
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail_on(db_, rc, "statement failed");
}

// Resetting alone keeps the old bindings; clearing them stops a value of the previous row from
// slipping into the next. The code that sqlite3_reset returns repeats a failure that step has
// already thrown.
void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void create_schema(Database& db) {
  db.exec(kSchemaSql);
  db.exec(kRunRecordsSql);
}

bool table_exists(Database& db, std::string_view table) {
  Statement found(db.handle(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
  found.bind(1, table);
  return found.step();
}

// Reads back what bind_amount writes. NULL, a blob or other text gives 0.0, so a caller that must
// tell these from a real zero has to check the column type itself.
double column_amount(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT: {
      const std::string_view text = column_text(stmt, column);
      if (text == "nan") return std::nan("");
      if (text == "inf") return HUGE_VAL;
      if (text == "-inf") return -HUGE_VAL;
      return 0.0;
    }
    default: return 0.0;
  }
}

// The bytes are counted after the text is fetched, since fetching may convert the value. The view
// points into SQLite's memory and ends with the next step, reset or finalize; NULL and '' both
// come out empty.
std::string_view column_text(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
              : std::string_view{};
}

// SQLite turns a bound NaN into NULL, so it is stored as text; infinities are kept as doubles.
void bind_amount(Statement& stmt, int index, double value) {
  if (std::isnan(value))
    stmt.bind(index, std::string_view("nan"));
  else
    stmt.bind(index, value);
}

}  // namespace cuopr::refhost
