// The status of a failure is decided by its cause, the same for every command: a database that
// cannot be reached, refuses the login, cancels a statement (a statement timeout) or lacks the
// extension that --verify uses has failed (status 5); it is never bad data (status 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_command.h"
#include "pg_server.h"
#include "refhost/store/schema_tables.h"

namespace cuopr::refhost::testing {
namespace {

// The commands that read or write a database, with DB where its URI goes.
std::vector<std::vector<std::string>> commands_on(const ScratchFolder& f) {
  write_file(f.path("hsl.csv"), "EMPLEADO,Base\nE9,1\n");
  return {
      {"liquidate", "--db", "DB", "--period", "2024-01"},
      {"liquidate", "--db", "DB", "--period", "2024-01", "--commit", "--out", f.path("rows.csv")},
      {"explain", "--db", "DB", "--period", "2024-01", "--employee", "E01"},
      {"report", "--db", "DB", "--period", "2024-01", "--out", f.path("report.html")},
      {"init", "--db", "DB"},
      {"demo", "--db", "DB", "--employees", "5"},
      {"copy", "--from", "DB", "--to", f.path("copy.db")},
      {"copy", "--from", base_payroll_database(), "--to", "DB"},
      {"import", "--db", "DB", "--table", "HSL", f.path("hsl.csv")},
  };
}

std::vector<std::string> with_uri(std::vector<std::string> args, const std::string& uri) {
  for (auto& a : args)
    if (a == "DB") a = uri;
  return args;
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

// The test server's URI with another user: the server refuses the login.
std::string uri_of_user(const std::string& user, const std::string& database) {
  const std::string uri = pg_server_uri(database);
  const std::size_t from = std::string("postgresql://").size();
  return "postgresql://" + user + uri.substr(uri.find('@', from));
}

TEST(FailureStatus, ADatabaseThatCannotBeReachedOrRefusesTheLoginIsStatus5InEveryCommand) {
  const ScratchFolder f;
  const PgTestDatabase db;
  struct Cause {
    const char* name;
    std::string uri;
    const char* said;
  } causes[] = {
      {"a refused connection", "postgresql://cuopr@127.0.0.1:1/pay", "cannot connect to"},
      {"a login refused", uri_of_user("cuopr_no_such_role", db.name()), "cannot connect to"},
  };
  for (const auto& cause : causes)
    for (const auto& command : commands_on(f)) {
      const std::vector<std::string> args = with_uri(command, cause.uri);
      const CommandResult r = run_host(args);
      EXPECT_EQ(r.status, 5) << cause.name << ": " << joined(args) << "\n" << r.err;
      EXPECT_NE(r.err.find(cause.said), std::string::npos) << cause.name << ": " << joined(args) << "\n" << r.err;
    }
}

// A statement that runs past the database's statement_timeout (here waiting for a lock that
// another connection holds, within the host's own lock wait) is cancelled by the server.
TEST(FailureStatus, AStatementTimeoutIsStatus5InEveryCommand) {
  const ScratchFolder f;
  const PgTestDatabase db;
  ASSERT_EQ(run_host({"copy", "--from", base_payroll_database(), "--to", db.uri()}).status, 0);
  pg_run_sql(db.uri(), "ALTER DATABASE " + db.name() + " SET statement_timeout = 300");
  std::string tables;
  for (const auto& table : schema_tables()) tables += (tables.empty() ? "" : ", ") + std::string(table.name);
  for (const auto& command : commands_on(f)) {
    if (command[0] == "init") continue;  // it reads only the catalog, which no lock holds
    const std::vector<std::string> args = with_uri(command, db.uri());
    HeldConnection holder(db.uri());
    holder.run("SET statement_timeout = 0; BEGIN; LOCK TABLE " + tables + " IN ACCESS EXCLUSIVE MODE");
    const CommandResult r = run_host(args);
    EXPECT_EQ(r.status, 5) << joined(args) << "\n" << r.err;
    EXPECT_NE(r.err.find("statement timeout"), std::string::npos) << joined(args) << "\n" << r.err;
  }
  EXPECT_EQ(pg_query_text(db.uri(), "SELECT count(*) FROM RESULTS"), "0\n");
}

TEST(FailureStatus, AMissingAmcheckIsStatus5) {
  const PgTestDatabase db;
  ASSERT_EQ(run_host({"copy", "--from", base_payroll_database(), "--to", db.uri()}).status, 0);
  for (const bool commit : {false, true}) {
    std::vector<std::string> args{"liquidate", "--db", db.uri(), "--period", "2024-01", "--verify"};
    if (commit) args.push_back("--commit");
    const CommandResult r = run_host(args);
    EXPECT_EQ(r.status, 5) << joined(args) << "\n" << r.err;
    EXPECT_NE(r.err.find("CREATE EXTENSION amcheck"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(pg_query_text(db.uri(), "SELECT count(*) FROM RESULTS"), "0\n");
}

}  // namespace
}  // namespace cuopr::refhost::testing
