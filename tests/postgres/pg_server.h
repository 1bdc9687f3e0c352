// The tests' PostgreSQL server (scripts/pg-test-server.sh, started and stopped by the test
// fixture pg_server): its URI, a fresh database for each test, SQL run on a database, and the
// rows of a query as text in the form that the SQLite tests' query_text gives them.
#pragma once

#include <string>

namespace cuopr::refhost::testing {

// postgresql://USER@127.0.0.1:PORT/DATABASE of the test server.
std::string pg_server_uri(const std::string& database = "postgres");

// A database of its own (encoding SQL_ASCII, collation C unless told otherwise), dropped at
// the end of the test.
class PgTestDatabase {
public:
  explicit PgTestDatabase(const std::string& settings = "ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C'");
  ~PgTestDatabase();
  PgTestDatabase(const PgTestDatabase&) = delete;
  PgTestDatabase& operator=(const PgTestDatabase&) = delete;
  const std::string& uri() const { return uri_; }
  const std::string& name() const { return name_; }

private:
  std::string name_;
  std::string uri_;
};

// A connection that holds what a test makes it hold (a transaction, its locks) until it ends.
class HeldConnection {
public:
  explicit HeldConnection(const std::string& uri);
  ~HeldConnection();
  HeldConnection(const HeldConnection&) = delete;
  HeldConnection& operator=(const HeldConnection&) = delete;
  // Throws std::runtime_error with the server's message.
  void run(const std::string& sql);

private:
  void* connection_;
};

// Runs SQL (one or more statements) on the database; throws with the server's message.
void pg_run_sql(const std::string& uri, const std::string& sql);
// Every row of the query, one line each, columns separated by '|'; amounts at 17 digits, NULL
// as NULL, as query_text writes SQLite's.
std::string pg_query_text(const std::string& uri, const std::string& query);

// Every row of every table of the schema that the database holds, in ctid order: what a run
// must leave as it was.
std::string pg_all_rows(const std::string& uri);

// The generated payroll of tests/postgres/generated_payroll.sql, of that many loans, with or
// without ties in LIB.FECHA (with ties the amounts are in quarters, without in cents).
std::string generated_payroll_sql(int loans, bool ties);

}  // namespace cuopr::refhost::testing
