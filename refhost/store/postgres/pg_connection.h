// One connection to a PostgreSQL server as the store uses it. The session is set up so that
// texts pass as the bytes they are (the client encoding is the server's own, strings are
// standard-conforming: a backslash is a backslash), dates come in ISO form and a wait for a
// lock is bounded. Parameters go as text, as a literal would; results come in binary. Every
// wait for the server can be given up, and every failure is thrown with the server's message:
// a lock waited on too long as StoreLocked, a wait given up as StoreGaveUp, anything else as
// PgError with its SQLSTATE, but a failure of the server itself (no connection, a login
// refused, a statement timeout, a shutdown) as StoreFailed.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cuopr::refhost {

class PgError : public std::runtime_error {
public:
  PgError(const std::string& message, std::string sqlstate)
      : std::runtime_error(message), sqlstate_(std::move(sqlstate)) {}
  const std::string& sqlstate() const { return sqlstate_; }

private:
  std::string sqlstate_;
};

// A result, owned.
class PgResult {
public:
  explicit PgResult(PGresult* result = nullptr) : result_(result) {}
  ~PgResult() { PQclear(result_); }
  PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  PgResult& operator=(PgResult&& other) noexcept;
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;

  PGresult* get() const { return result_; }
  int rows() const { return PQntuples(result_); }
  int columns() const { return PQnfields(result_); }
  bool null(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
  std::string_view bytes(int row, int column) const {
    return {PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column))};
  }
  Oid type(int column) const { return PQftype(result_, column); }
  // The column of that name, ASCII letters without regard to case; -1 when there is none.
  int column(std::string_view name) const;
  // The failure's SQLSTATE and primary message (empty when the result is no failure).
  std::string sqlstate() const;
  std::string message() const;
  bool failed() const;

private:
  PGresult* result_;
};

// The parameters of one statement, each a text or NULL.
class PgParams {
public:
  PgParams& text(std::string_view value);
  PgParams& null();
  int count() const { return static_cast<int>(texts_.size()); }
  const char* const* values();

private:
  std::vector<std::string> texts_;
  std::vector<bool> nulls_;
  std::vector<const char*> values_;
};

struct PgSession {
  std::chrono::milliseconds lock_wait{10000};  // lock_timeout of every statement
  // Asked while a statement runs: true cancels it (StoreGaveUp).
  std::function<bool()> give_up;
  // Told once when a statement that waits for locks has waited a moment.
  std::function<void(const std::string& what)> waiting;
};

class PgConnection {
public:
  // Connects to the URI (the PG* environment variables and service files apply) and sets the
  // session up. Throws std::runtime_error naming the URI without its password.
  PgConnection(const std::string& uri, PgSession session);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  PGconn* handle() const { return conn_; }
  const std::string& server_encoding() const { return server_encoding_; }

  // One or more statements in one text, without parameters; the result of the last.
  PgResult exec(const std::string& sql);
  // The same for statements that wait for other connections' locks (LOCK TABLE): `what` is
  // said through the session's waiting when the wait lasts a moment.
  PgResult exec_waiting(const std::string& sql, const std::string& what);
  // One statement; its parameters as texts, its result in binary (or text).
  PgResult query(const std::string& sql, PgParams& params, bool binary = true);
  PgResult query(const std::string& sql) {
    PgParams none;
    return query(sql, none);
  }
  // The same in two halves, so that statements on several connections run side by side.
  void start(const std::string& sql, PgParams& params, bool binary = true);
  PgResult finish();
  // COMMIT, waited for to its end whatever give_up says: once sent, a commit is not given up.
  void commit();
  void prepare(const std::string& name, const std::string& sql);
  PgResult run_prepared(const std::string& name, int count, const char* const* values, bool binary = true);

  // The same, giving the result whatever it is (a failure included), for the module's
  // statement whose failure the stop prompt reports. A lock waited on too long and a wait
  // given up are thrown all the same.
  PgResult try_prepare(const std::string& name, const std::string& sql);
  PgResult try_describe(const std::string& name);
  PgResult try_run_prepared(const std::string& name, int count, const char* const* values);
  PgResult try_query(const std::string& sql);
  PgResult try_query(const std::string& sql, PgParams& params);

  // COPY ... FROM STDIN: begin, put the data in pieces, end (which throws on failure).
  void copy_begin(const std::string& sql);
  void copy_put(std::string_view data);
  void copy_end();

  // Throws the failure of a result as the connection's failures are thrown.
  [[noreturn]] void fail(const PgResult& result, const std::string& what) const;

private:
  // Waits for the statement sent last and returns its result (the last of several).
  PgResult wait_for_result();
  // The same, throwing a lock waited on too long and a statement given up, and giving any
  // other failure back.
  PgResult tried();
  void wait_until_readable();
  void wait_until_flushed();
  [[noreturn]] void lost(const std::string& what) const;
  void cancel();

  PGconn* conn_ = nullptr;
  PgSession session_;
  std::string server_encoding_;
  bool cancelled_ = false;
  std::string waiting_for_;  // what the statement under way waits for; empty: nothing to tell
  bool told_ = false;
};

}  // namespace cuopr::refhost
