/*
 * Runs statements over one libpq connection through its asynchronous calls, so that a wait for an
 * answer wakes often enough to ask the session's give_up. A statement is sent, then
 * wait_for_result flushes it, polls the socket and drains the results until libpq has no more,
 * which it requires before the next statement. A failed result either goes to fail, which picks
 * the exception by SQLSTATE, or comes back to the caller of a try_ method. The flag cancelled_ is
 * cleared at each send and tells a cancel asked for here from one the server made. A copy keeps
 * the connection to itself from copy_begin until it ends.
 */
#include "refhost/store/postgres/pg_connection.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "refhost/store/postgres/pg_uri.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {
namespace {

// The longest that a silent server keeps give_up from being asked again.
constexpr int kPollMilliseconds = 100;
constexpr auto kTellAfter = std::chrono::seconds(1);
constexpr const char* kLockNotAvailable = "55P03";
// The server reports a cancel request and a statement timeout with this same code; only cancelled_
// tells them apart.
constexpr const char* kQueryCanceled = "57014";

// The classes of SQLSTATE that say the server failed, not the data: a connection exception,
// an invalid authorization, insufficient resources, an operator's intervention (a statement
// timeout, a shutdown), a system error, an internal error.
bool is_server_failure(std::string_view state) {
  if (state.size() != 5) return false;
  const std::string_view kind = state.substr(0, 2);
  // For example "57P01" (a shutdown) is a server failure, while "23505" (a duplicate key) is not
  // and ends as PgError.
  return kind == "08" || kind == "28" || kind == "53" || kind == "57" || kind == "58" || kind == "XX";
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folded by hand so that the locale plays no part; bytes outside A to Z must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

PgResult& PgResult::operator=(PgResult&& other) noexcept {
  // Without this test a self-move would clear the result and then lose it.
  if (this != &other) {
    PQclear(result_);
    result_ = other.result_;
    other.result_ = nullptr;
  }
  return *this;
}

int PgResult::column(std::string_view name) const {
  for (int c = 0; c < columns(); ++c)
    if (same_name(PQfname(result_, c), name)) return c;
  return -1;
}

bool PgResult::failed() const {
  const ExecStatusType status = PQresultStatus(result_);
  // libpq gives a null result the status of a fatal error, so an empty PgResult counts as failed.
  // COPY_IN is a success here because the server is waiting for rows.
  return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN &&
         status != PGRES_EMPTY_QUERY;
}

std::string PgResult::sqlstate() const {
  const char* state = PQresultErrorField(result_, PG_DIAG_SQLSTATE);
  return state ? state : "";
}

std::string PgResult::message() const {
  const char* primary = PQresultErrorField(result_, PG_DIAG_MESSAGE_PRIMARY);
  // The primary message lacks the severity prefix and detail lines; errors that libpq raises
  // itself may have only the full text.
  if (primary != nullptr) return primary;
  return trimmed(PQresultErrorMessage(result_));
}

PgParams& PgParams::text(std::string_view value) {
  texts_.emplace_back(value);
  nulls_.push_back(false);
  return *this;
}

PgParams& PgParams::null() {
  // The empty text keeps texts_ and nulls_ the same length, so that one index serves both.
  texts_.emplace_back();
  nulls_.push_back(true);
  return *this;
}

const char* const* PgParams::values() {
  // Rebuilt at each call because a growing texts_ may move its strings. The pointers hold until
  // the next text(), null() or values().
  values_.clear();
  for (std::size_t i = 0; i < texts_.size(); ++i) values_.push_back(nulls_[i] ? nullptr : texts_[i].c_str());
  return values_.data();
}

// A constructor that throws runs no destructor, so each failing path after the connect closes
// conn_ itself.
PgConnection::PgConnection(const std::string& uri, PgSession session) : session_(std::move(session)) {
  // The host reads the URI itself and hands libpq its parameters, never the URI: libpq's own
  // parse errors quote the URI whole, password and all.
  std::vector<PgKeyword> parameters;
  try {
    parameters = uri_keywords(uri);
  } catch (const PgUriRefused& e) {
    throw StoreUnopenable("cannot connect: " + std::string(e.what()));
  }
  parameters.push_back({"fallback_application_name", "cuopr-host"});
  // These pointers look into `parameters`, which must stay unchanged until the connect returns.
  std::vector<const char*> keywords, values;
  for (const auto& p : parameters) {
    keywords.push_back(p.name.c_str());
    values.push_back(p.value.c_str());
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  // The 0 keeps libpq from expanding a dbname value as a connection string of its own.
  conn_ = PQconnectdbParams(keywords.data(), values.data(), 0);
  if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
    const std::string message = conn_ ? trimmed(PQerrorMessage(conn_)) : "out of memory";
    PQfinish(conn_);
    conn_ = nullptr;
    throw StoreFailed("cannot connect to " + shown_location(uri) + ": " + message);
  }
  const char* encoding = PQparameterStatus(conn_, "server_encoding");
  server_encoding_ = encoding ? encoding : "";
  // The bytes of a text are passed as they are: no conversion between client and server.
  if (server_encoding_.empty() || PQsetClientEncoding(conn_, server_encoding_.c_str()) != 0) {
    const std::string message = trimmed(PQerrorMessage(conn_));
    PQfinish(conn_);
    conn_ = nullptr;
    throw StoreFailed("cannot use the server's encoding " + server_encoding_ + " on " + shown_location(uri) + ": " +
                      message);
  }
  try {
    // Six settings in one text, run through the same waiting as later statements. The idle timeout
    // is off so that the server does not end a transaction held open between statements;
    // lock_timeout is in milliseconds, where 0 would mean no limit.
    exec(
        "SET standard_conforming_strings = on; SET DateStyle = 'ISO, YMD'; SET extra_float_digits = 3;"
        "SET idle_in_transaction_session_timeout = 0; SET client_min_messages = warning;"
        "SET lock_timeout = " +
        std::to_string(session_.lock_wait.count()) + ";");
  } catch (...) {
    PQfinish(conn_);
    conn_ = nullptr;
    throw;
  }
}

PgConnection::~PgConnection() { PQfinish(conn_); }

void PgConnection::fail(const PgResult& result, const std::string& what) const {
  const std::string state = result.sqlstate();
  const std::string message = what + ": " + result.message();
  if (state == kLockNotAvailable)
    throw StoreLocked(message + " (a lock was waited on for longer than " + std::to_string(session_.lock_wait.count()) +
                      " ms)");
  // Must come before the class test: "57014" is also of class 57, and a cancel asked for here
  // would otherwise be reported as a server failure.
  if (state == kQueryCanceled && cancelled_) throw StoreGaveUp(what + ": given up");
  if (is_server_failure(state)) throw StoreFailed(message);
  throw PgError(message, state);
}

// For failures that leave no result to read: the message comes from the connection.
void PgConnection::lost(const std::string& what) const {
  throw StoreFailed(what + ": " + trimmed(PQerrorMessage(conn_)));
}

void PgConnection::cancel() {
  // Set before the request goes out, so that the waiting loops send one cancel per statement. The
  // request only asks: the statement still ends with its own result, which is a success if it
  // finished first.
  cancelled_ = true;
  if (PGcancel* c = PQgetCancel(conn_)) {
    char error[256];
    PQcancel(c, error, sizeof error);
    PQfreeCancel(c);
  }
}

void PgConnection::wait_until_readable() {
  const auto began = std::chrono::steady_clock::now();
  for (;;) {
    pollfd fd{PQsocket(conn_), POLLIN, 0};
    const int ready = poll(&fd, 1, kPollMilliseconds);
    // A signal counts as a tick without data: the loop asks give_up and polls again.
    if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    if (!cancelled_ && session_.give_up && session_.give_up()) cancel();
    if (ready > 0) return;
    // The time runs from the start of this wait. With 100 ms polls the notice comes shortly after
    // one second, and told_ keeps later waits of the same statement from repeating it.
    if (!waiting_for_.empty() && !told_ && session_.waiting && std::chrono::steady_clock::now() - began >= kTellAfter) {
      told_ = true;
      session_.waiting(waiting_for_ + ", for at most " + std::to_string(session_.lock_wait.count() / 1000) + " s");
    }
  }
}

void PgConnection::wait_until_flushed() {
  for (;;) {
    const int flushed = PQflush(conn_);
    if (flushed == 0) return;
    if (flushed < 0) lost("cannot send to the server");
    // Watches for input too: a server blocked on sending its own output may stop reading ours, and
    // both sides would then wait forever.
    pollfd fd{PQsocket(conn_), POLLIN | POLLOUT, 0};
    if (poll(&fd, 1, kPollMilliseconds) < 0 && errno != EINTR)
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    if ((fd.revents & POLLIN) != 0 && PQconsumeInput(conn_) == 0) lost("cannot read from the server");
    if (!cancelled_ && session_.give_up && session_.give_up()) cancel();
  }
}

// Gives the first failure if there was one, else the last success. For "SET a; SET b" that is the
// result of the second.
PgResult PgConnection::wait_for_result() {
  wait_until_flushed();
  PgResult last;
  PgResult failure;
  for (;;) {
    // PQgetResult blocks while libpq is busy, which would shut out give_up, so it is called only
    // once a result is complete.
    while (PQisBusy(conn_) != 0) {
      wait_until_readable();
      if (PQconsumeInput(conn_) == 0) lost("cannot read from the server");
    }
    PGresult* r = PQgetResult(conn_);
    if (r == nullptr) break;
    PgResult result(r);
    const ExecStatusType status = PQresultStatus(r);
    // Returned without draining: libpq would keep answering COPY_IN until the copy is ended.
    if (status == PGRES_COPY_IN) return result;  // the caller sends the data
    if (result.failed()) {
      if (failure.get() == nullptr) failure = std::move(result);
    } else {
      last = std::move(result);
    }
  }
  if (failure.get() != nullptr) return failure;
  if (last.get() == nullptr) lost("no answer from the server");
  return last;
}

PgResult PgConnection::tried() {
  PgResult r = wait_for_result();
  // A "57014" that was not asked for here, such as a statement timeout, goes back to the caller as
  // a result.
  if (r.failed() && (r.sqlstate() == kLockNotAvailable || (cancelled_ && r.sqlstate() == kQueryCanceled)))
    fail(r, "statement failed");
  return r;
}

PgResult PgConnection::exec(const std::string& sql) {
  cancelled_ = false;
  if (PQsendQuery(conn_, sql.c_str()) == 0) lost("cannot send a statement");
  PgResult r = wait_for_result();
  if (r.failed()) fail(r, "statement failed");
  return r;
}

PgResult PgConnection::exec_waiting(const std::string& sql, const std::string& what) {
  // Cleared on both ways out, so that a slow statement run later by plain exec announces nothing.
  waiting_for_ = what;
  told_ = false;
  try {
    PgResult r = exec(sql);
    waiting_for_.clear();
    return r;
  } catch (...) {
    waiting_for_.clear();
    throw;
  }
}

PgResult PgConnection::try_query(const std::string& sql) {
  PgParams none;
  return try_query(sql, none);
}

PgResult PgConnection::try_query(const std::string& sql, PgParams& params) {
  cancelled_ = false;
  if (PQsendQueryParams(conn_, sql.c_str(), params.count(), nullptr, params.values(), nullptr, nullptr, 1) == 0)
    lost("cannot send a statement");
  return tried();
}

PgResult PgConnection::query(const std::string& sql, PgParams& params, bool binary) {
  start(sql, params, binary);
  return finish();
}

// libpq copies the values while sending, so `params` may go once this returns. The connection
// takes no other statement before finish(), and give_up is asked only there.
void PgConnection::start(const std::string& sql, PgParams& params, bool binary) {
  cancelled_ = false;
  if (PQsendQueryParams(conn_, sql.c_str(), params.count(), nullptr, params.values(), nullptr, nullptr,
                        binary ? 1 : 0) == 0)
    lost("cannot send a statement");
}

PgResult PgConnection::finish() {
  PgResult r = wait_for_result();
  if (r.failed()) fail(r, "statement failed");
  return r;
}

void PgConnection::commit() {
  // With no give_up the waiting loops cannot cancel, so a COMMIT under way is not interrupted from
  // here. The callback is put back whether the commit succeeds or throws.
  std::function<bool()> give_up = std::move(session_.give_up);
  session_.give_up = nullptr;
  try {
    exec("COMMIT");
  } catch (...) {
    session_.give_up = std::move(give_up);
    throw;
  }
  session_.give_up = std::move(give_up);
}

PgResult PgConnection::try_prepare(const std::string& name, const std::string& sql) {
  cancelled_ = false;
  // No parameter types are given, so the server infers them from the statement.
  if (PQsendPrepare(conn_, name.c_str(), sql.c_str(), 0, nullptr) == 0) lost("cannot send a statement");
  return tried();
}

void PgConnection::prepare(const std::string& name, const std::string& sql) {
  PgResult r = try_prepare(name, sql);
  if (r.failed()) fail(r, "cannot prepare \"" + sql + "\"");
}

PgResult PgConnection::try_describe(const std::string& name) {
  cancelled_ = false;
  if (PQsendDescribePrepared(conn_, name.c_str()) == 0) lost("cannot send a statement");
  return wait_for_result();
}

PgResult PgConnection::try_run_prepared(const std::string& name, int count, const char* const* values) {
  cancelled_ = false;
  if (PQsendQueryPrepared(conn_, name.c_str(), count, values, nullptr, nullptr, 1) == 0)
    lost("cannot send a statement");
  return tried();
}

PgResult PgConnection::run_prepared(const std::string& name, int count, const char* const* values, bool binary) {
  cancelled_ = false;
  if (PQsendQueryPrepared(conn_, name.c_str(), count, values, nullptr, nullptr, binary ? 1 : 0) == 0)
    lost("cannot send a statement");
  PgResult r = wait_for_result();
  if (r.failed()) fail(r, "statement failed");
  return r;
}

void PgConnection::copy_begin(const std::string& sql) {
  cancelled_ = false;
  if (PQsendQuery(conn_, sql.c_str()) == 0) lost("cannot send a statement");
  PgResult r = wait_for_result();
  // Tests for COPY_IN rather than failed(), so that a statement which succeeds without starting a
  // copy is refused too.
  if (PQresultStatus(r.get()) != PGRES_COPY_IN) fail(r, "cannot copy");
}

void PgConnection::copy_put(std::string_view data) {
  if (data.empty()) return;
  if (PQputCopyData(conn_, data.data(), static_cast<int>(data.size())) != 1) lost("cannot send rows");
  // Asked once per piece, since a copy that flows freely may never reach a wait that asks.
  if (session_.give_up && session_.give_up()) {
    // Ending the copy with an error makes the server drop every row of it.
    if (PQputCopyEnd(conn_, "given up") == 1) wait_for_result();
    throw StoreGaveUp("storing the rows: given up");
  }
  // Sent on as the socket takes them, so that the buffer stays small.
  wait_until_flushed();
}

void PgConnection::copy_end() {
  if (PQputCopyEnd(conn_, nullptr) != 1) lost("cannot end the copy");
  // A row that the server refuses, for a duplicate key say, is reported here and not by the
  // copy_put that sent it. cancelled_ still stands from the puts, so a cancel sent during one of
  // them ends as StoreGaveUp.
  PgResult r = wait_for_result();
  if (r.failed()) fail(r, "cannot store the rows");
}

}  // namespace cuopr::refhost
