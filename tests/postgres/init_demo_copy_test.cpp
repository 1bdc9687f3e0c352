// init, demo and copy on PostgreSQL: init makes the schema once and touches no database that
// holds part of it in another form, and says what it finds of the database's encoding and
// collation; demo writes the very payroll that it writes into a file, into a database that
// holds none; copy moves a payroll both ways value for value and refuses, writing nothing, what
// the target cannot keep (-0.0 for SQLite's REAL columns, a NUL or a byte sequence that the
// database's encoding does not hold for PostgreSQL) and a target that holds data. A password
// in a URI shows in no message.
#include <gtest/gtest.h>

#include <filesystem>

#include "host_command.h"
#include "pg_server.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTables = {"TNM",      "CPR", "CMP",    "MSP", "HSL", "VARIABLES", "SYSTEM_VARIABLES",
                                          "BALANCES", "LIB", "RESULTS"};

// Every table of an SQLite file, in rowid order.
std::string file_rows(const std::string& path) {
  std::string text;
  for (const auto& table : kTables)
    text += table + ":\n" + query_text(path, "SELECT * FROM " + table + " ORDER BY rowid");
  return text;
}

TEST(Init, CreatesTheSchemaOnceAndLeavesAnotherFormAlone) {
  const PgTestDatabase db;
  const CommandResult made = run_host({"init", "--db", db.uri()});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find("created the host's schema"), std::string::npos) << made.out;
  EXPECT_EQ(made.err, "");
  EXPECT_EQ(pg_query_text(db.uri(), "SELECT count(*) FROM MSP"), "0\n");
  pg_run_sql(db.uri(), "INSERT INTO TNM VALUES ('MEN', 30, 1000, 30)");
  const CommandResult again = run_host({"init", "--db", db.uri()});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("already holds the host's schema; nothing changed"), std::string::npos) << again.out;

  const PgTestDatabase other;
  pg_run_sql(other.uri(), "CREATE TABLE msp (loan integer); INSERT INTO msp VALUES (7)");
  const CommandResult refused = run_host({"init", "--db", other.uri()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("it is left as it is"), std::string::npos) << refused.err;
  EXPECT_EQ(pg_query_text(other.uri(), "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "1\n");
}

TEST(Init, SaysWhatItFindsOfTheEncodingAndTheCollation) {
  const PgTestDatabase db("ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'");
  const CommandResult made = run_host({"init", "--db", db.uri()});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.err.find("the database's encoding is UTF8"), std::string::npos) << made.err;
  EXPECT_NE(made.err.find("the database's collation is C.UTF-8"), std::string::npos) << made.err;
  EXPECT_EQ(pg_query_text(db.uri(),
                          "SELECT collation_name FROM information_schema.columns WHERE table_name = 'msp' "
                          "AND column_name = 'empleado'"),
            "C\n");
}

TEST(Demo, WritesThePayrollOfTheFileIntoADatabaseThatHoldsNone) {
  const ScratchFolder f;
  const PgTestDatabase db;
  ASSERT_EQ(run_host({"init", "--db", db.uri()}).status, 0);
  const CommandResult made = run_host({"demo", "--db", db.uri(), "--employees", "80"});
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(run_host({"demo", "--db", f.path("demo.db"), "--employees", "80"}).status, 0);
  ASSERT_EQ(run_host({"copy", "--from", db.uri(), "--to", f.path("back.db")}).status, 0);
  EXPECT_EQ(file_rows(f.path("back.db")), file_rows(f.path("demo.db")));

  const std::string before = pg_all_rows(db.uri());
  const CommandResult again = run_host({"demo", "--db", db.uri(), "--employees", "80"});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("holds rows already; nothing was loaded"), std::string::npos) << again.err;
  EXPECT_EQ(pg_all_rows(db.uri()), before);
}

TEST(Copy, MovesAPayrollBothWaysValueForValue) {
  const ScratchFolder f;
  const std::string demo = demo_database(300);
  const PgTestDatabase db;
  const CommandResult there = run_host({"copy", "--from", demo, "--to", db.uri()});
  ASSERT_EQ(there.status, 0) << there.err;
  ASSERT_EQ(run_host({"copy", "--from", db.uri(), "--to", f.path("back.db")}).status, 0);
  EXPECT_EQ(file_rows(f.path("back.db")), file_rows(demo));

  const CommandResult into_data = run_host({"copy", "--from", demo, "--to", db.uri()});
  EXPECT_EQ(into_data.status, 2);
  const CommandResult onto_a_file = run_host({"copy", "--from", db.uri(), "--to", demo});
  EXPECT_EQ(onto_a_file.status, 2);
}

TEST(Copy, RefusesWhatTheTargetCannotKeepAndWritesNothing) {
  const ScratchFolder f;
  const PgTestDatabase db;
  ASSERT_EQ(run_host({"copy", "--from", base_payroll_database(), "--to", db.uri()}).status, 0);
  pg_run_sql(db.uri(), "UPDATE BALANCES SET Saldo = '-0' WHERE N_PRESTAMO = 'L-3'");
  const CommandResult negative_zero = run_host({"copy", "--from", db.uri(), "--to", f.path("zero.db")});
  EXPECT_EQ(negative_zero.status, 5) << negative_zero.err;
  EXPECT_NE(negative_zero.err.find("BALANCES.Saldo = -0.0, which an SQLite REAL column keeps as 0"), std::string::npos)
      << negative_zero.err;
  EXPECT_FALSE(fs::exists(f.path("zero.db")));

  const std::string with_nul = f.path("nul.db");
  fs::copy_file(base_payroll_database(), with_nul);
  run_sql(with_nul, "UPDATE MSP SET Base_Dias = 'J' || char(0) || '360' WHERE N_PRESTAMO = 'L-5'");
  const PgTestDatabase empty;
  const CommandResult nul = run_host({"copy", "--from", with_nul, "--to", empty.uri()});
  EXPECT_EQ(nul.status, 5) << nul.err;
  EXPECT_NE(nul.err.find("holds a NUL byte, which a PostgreSQL text cannot hold"), std::string::npos) << nul.err;
  EXPECT_EQ(pg_all_rows(empty.uri()), "");

  const std::string latin = f.path("latin.db");
  fs::copy_file(base_payroll_database(), latin);
  run_sql(latin, "UPDATE MSP SET N_PRESTAMO = 'Pr' || CAST(X'E9' AS TEXT) || 'stamo' WHERE N_PRESTAMO = 'L-5'");
  const PgTestDatabase unicode("ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'");
  const CommandResult latin_bytes = run_host({"copy", "--from", latin, "--to", unicode.uri()});
  EXPECT_EQ(latin_bytes.status, 5) << latin_bytes.err;
  EXPECT_NE(latin_bytes.err.find("invalid byte sequence for encoding \"UTF8\""), std::string::npos) << latin_bytes.err;
  EXPECT_EQ(pg_all_rows(unicode.uri()), "");
}

TEST(Verify, ChecksTheIndexesWithAmcheckOrSaysThatItCannot) {
  const PgTestDatabase db;
  ASSERT_EQ(run_host({"copy", "--from", base_payroll_database(), "--to", db.uri()}).status, 0);
  const std::vector<std::string> run{"liquidate", "--db", db.uri(), "--period", "2024-01", "--verify"};
  const CommandResult without = run_host(run);
  EXPECT_EQ(without.status, 1) << without.err;
  EXPECT_NE(without.err.find("CREATE EXTENSION amcheck"), std::string::npos) << without.err;
  EXPECT_EQ(without.out, "");
  pg_run_sql(db.uri(), "CREATE EXTENSION amcheck");
  const CommandResult with = run_host(run);
  EXPECT_EQ(with.status, 0) << with.err;
  EXPECT_NE(with.err.find("amcheck's check of its indexes of"), std::string::npos) << with.err;
  EXPECT_NE(with.err.find("found no fault"), std::string::npos) << with.err;
}

TEST(ServerUri, APasswordShowsInNoMessage) {
  const PgTestDatabase db;
  // The test server trusts its connections: a password is taken and not asked for.
  const std::string base = pg_server_uri(db.name());
  const std::string with_password =
      "postgresql://" + base.substr(13, base.find('@') - 13) + ":s3cret-W0rd" + base.substr(base.find('@'));
  const CommandResult demo = run_host({"demo", "--db", with_password, "--employees", "5"});
  ASSERT_EQ(demo.status, 0) << demo.err;
  EXPECT_NE(demo.out.find(":***@"), std::string::npos) << demo.out;
  const std::string no_database = base.substr(0, base.rfind('/')) + "/no_such_database?password=s3cret-W0rd";
  for (const auto& uri : {with_password, no_database}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"liquidate", "--db", uri, "--period", "2099-01", "--commit"},
          std::vector<std::string>{"init", "--db", uri}, std::vector<std::string>{"demo", "--db", uri},
          std::vector<std::string>{"copy", "--from", uri, "--to", uri}}) {
      const CommandResult r = run_host(args);
      if (uri == no_database) {
        EXPECT_NE(r.status, 0) << args[0];
        EXPECT_NE(r.err.find("password=***"), std::string::npos) << args[0] << ":\n" << r.err;
      }
      EXPECT_EQ((r.out + r.err).find("s3cret-W0rd"), std::string::npos) << args[0] << ":\n" << r.out << r.err;
    }
  }
}

}  // namespace
}  // namespace cuopr::refhost::testing
