/*
 * Creates and drops throwaway databases on the test server, runs SQL on them through libpq and
 * turns results into comparable text. The free functions connect anew on each call, so no
 * transaction or setting carries over from one to the next; HeldConnection keeps one session open
 * for tests that need that. The server's address comes from the file named in CUOPR_PG_STATE.
 * Failures surface as std::runtime_error, except when a test database is dropped.
 */
#include "pg_server.h"

#include "host_command.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

namespace cuopr::refhost::testing {
namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// The handle is owned before its status is checked, because libpq wants PQfinish even for a
// connection that failed.
Connection connect(const std::string& uri) {
  Connection c(PQconnectdb(uri.c_str()), PQfinish);
  if (PQstatus(c.get()) != CONNECTION_OK)
    throw std::runtime_error("cannot connect to the test server " + uri + ": " + PQerrorMessage(c.get()));
  PQclear(PQexec(c.get(), "SET client_min_messages = warning"));
  return c;
}

// Keeps what lies between "uri=" and the last slash: in "uri=HOST/postgres" that slash is at 8, so
// 8 - 4 = 4 characters remain, "HOST".
std::string server_base() {
  const char* state = std::getenv("CUOPR_PG_STATE");
  if (state == nullptr) throw std::runtime_error("CUOPR_PG_STATE is not set: the tests run under ctest's fixture");
  std::ifstream in(state);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("uri=", 0) == 0) return line.substr(4, line.rfind('/') - 4);
  throw std::runtime_error(std::string("no test server named in ") + state);
}

}  // namespace

std::string pg_server_uri(const std::string& database) {
  static const std::string base = server_base();
  return base + "/" + database;
}

PgTestDatabase::PgTestDatabase(const std::string& settings) {
  // The process id separates test processes running at once, the counter the databases of one
  // process, and the random part makes a clash with a leftover name unlikely.
  static std::atomic<int> made{0};
  std::random_device seed;
  name_ =
      "cuopr_test_" + std::to_string(getpid()) + "_" + std::to_string(++made) + "_" + std::to_string(seed() % 100000);
  // PostgreSQL accepts an encoding or locale other than the template's only when copying from
  // template0.
  pg_run_sql(pg_server_uri(), "CREATE DATABASE " + name_ + " TEMPLATE template0 " + settings);
  uri_ = pg_server_uri(name_);
}

PgTestDatabase::~PgTestDatabase() {
  try {
    // FORCE ends sessions still connected, which would otherwise block the drop. An exception
    // leaving a destructor would end the test program, so a failure is swallowed.
    pg_run_sql(pg_server_uri(), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (...) {
  }
}

HeldConnection::HeldConnection(const std::string& uri) : connection_(connect(uri).release()) {}

// Closing the session rolls back a transaction left open and frees its locks.
HeldConnection::~HeldConnection() { PQfinish(static_cast<PGconn*>(connection_)); }

void HeldConnection::run(const std::string& sql) {
  std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(static_cast<PGconn*>(connection_), sql.c_str()), PQclear);
  const ExecStatusType s = PQresultStatus(r.get());
  if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) throw std::runtime_error(PQresultErrorMessage(r.get()));
}

// Statements sent in one string run as one transaction unless they contain transaction commands,
// so a failure undoes the earlier ones too.
void pg_run_sql(const std::string& uri, const std::string& sql) {
  const Connection c = connect(uri);
  std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.c_str()), PQclear);
  const ExecStatusType status = PQresultStatus(r.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    throw std::runtime_error("SQL failed: " + std::string(PQresultErrorMessage(r.get())) + sql);
}

std::string pg_query_text(const std::string& uri, const std::string& query) {
  const Connection c = connect(uri);
  std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), query.c_str()), PQclear);
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
    throw std::runtime_error("query failed: " + std::string(PQresultErrorMessage(r.get())));
  constexpr Oid kFloat8 = 701;
  std::string text;
  for (int row = 0; row < PQntuples(r.get()); ++row) {
    for (int column = 0; column < PQnfields(r.get()); ++column) {
      if (column > 0) text += '|';
      if (PQgetisnull(r.get(), row, column)) {
        text += "NULL";
      } else if (PQftype(r.get(), column) == kFloat8) {
        char number[32];
        // Seventeen significant digits tell any two doubles apart, so equal text means equal
        // values: 0.1 becomes 0.10000000000000001.
        std::snprintf(number, sizeof number, "%.17g", std::strtod(PQgetvalue(r.get(), row, column), nullptr));
        text += number;
      } else {
        text += PQgetvalue(r.get(), row, column);
      }
    }
    text += '\n';
  }
  return text;
}

std::string pg_all_rows(const std::string& uri) {
  std::string text;
  for (const std::string table :
       {"TNM", "CPR", "CMP", "MSP", "HSL", "VARIABLES", "SYSTEM_VARIABLES", "BALANCES", "LIB", "LIB_ROWS", "RESULTS"}) {
    // A missing name yields no row and a view yields "v"; both are skipped, and only ordinary
    // tables are read by ctid.
    if (pg_query_text(uri, "SELECT relkind FROM pg_class WHERE oid = to_regclass('" + table + "')") != "r\n") continue;
    text += table + ":\n" + pg_query_text(uri, "SELECT * FROM " + table + " ORDER BY ctid");
  }
  return text;
}

std::string generated_payroll_sql(int loans, bool ties) {
  std::string sql = read_file(CUOPR_POSTGRES_DATA_DIR "/generated_payroll.sql");
  const auto put = [&sql](const std::string& mark, const std::string& text) {
    // The search resumes after the inserted text, so a replacement containing its own mark cannot
    // loop.
    for (std::size_t at = sql.find(mark); at != std::string::npos; at = sql.find(mark, at + text.size()))
      sql.replace(at, mark.size(), text);
  };
  put("{LOANS}", std::to_string(loans));
  put("{PARTS}", ties ? "4" : "100");
  // With ties, j = 1 and j = 5 both give 2023-02-08; without, each j up to 335 has its own day, 30
  // giving 2023-02-03.
  put("{FECHA}", ties ? "printf('2023-%02d-%02d', 1 + m.j % 4, 1 + (m.j * 7) % 28)"
                      : "printf('2023-%02d-%02d', 1 + m.j / 28, 1 + m.j % 28)");
  return sql;
}

}  // namespace cuopr::refhost::testing
