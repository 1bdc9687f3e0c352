// cuopr-host init makes an empty database of the host's schema and touches no file that
// holds anything else; cuopr-host demo writes a new database only, the same for the same
// number of employees.
#include <gtest/gtest.h>

#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

const std::string kTables = "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name";
const std::string kAllTables =
    "BALANCES\nCMP\nCPR\nHOST_SETTINGS\nHSL\nLIB\nLIQUIDATION_RUNS\nLIQUIDATION_TOTALS\nMSP\nRESULTS\nSYSTEM_"
    "VARIABLES\nTNM\nVARIABLES\n";

TEST(Init, CreatesTheSchemaAndKeepsAnExistingOne) {
  const ScratchFolder f;
  const std::string db = f.path("new.db");
  const CommandResult made = run_host({"init", "--db", db});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(query_text(db, kTables), kAllTables);
  EXPECT_EQ(query_text(db, "SELECT count(*) FROM MSP"), "0\n");

  run_sql(db, "INSERT INTO TNM VALUES ('MEN', 30, 1000, 30)");
  const std::string bytes = read_file(db);
  const CommandResult again = run_host({"init", "--db", db});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("already holds the host's schema"), std::string::npos) << again.out;
  EXPECT_EQ(read_file(db), bytes);

  // An empty file, as a tool may leave it, becomes a database of the schema.
  const std::string touched = f.path("touched.db");
  write_file(touched, "");
  ASSERT_EQ(run_host({"init", "--db", touched}).status, 0);
  EXPECT_EQ(query_text(touched, kTables), kAllTables);
}

TEST(Init, RefusesAFileThatHoldsSomethingElse) {
  const ScratchFolder f;
  const std::string text = f.path("notes.txt");
  write_file(text, "not a database\n");
  const CommandResult r = run_host({"init", "--db", text});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("left as it is"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(text), "not a database\n");

  const std::string other = f.path("other.db");
  run_sql(other, "CREATE TABLE accounts (id INTEGER)");
  const std::string bytes = read_file(other);
  const CommandResult refused = run_host({"init", "--db", other});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("is not a database of the host's schema"), std::string::npos) << refused.err;
  EXPECT_EQ(read_file(other), bytes);
}

TEST(Demo, WritesANewDatabaseOnlyAndTheSameEachTime) {
  const ScratchFolder f;
  ASSERT_EQ(run_host({"demo", "--db", f.path("a.db"), "--employees", "50"}).status, 0);
  ASSERT_EQ(run_host({"demo", "--db", f.path("b.db"), "--employees", "50"}).status, 0);
  for (const std::string table : {"MSP", "CMP", "HSL", "BALANCES", "LIB", "VARIABLES", "CPR", "TNM"})
    EXPECT_EQ(query_text(f.path("a.db"), "SELECT * FROM " + table + " ORDER BY rowid"),
              query_text(f.path("b.db"), "SELECT * FROM " + table + " ORDER BY rowid"))
        << table;
  const std::string bytes = read_file(f.path("a.db"));
  const CommandResult again = run_host({"demo", "--db", f.path("a.db")});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(read_file(f.path("a.db")), bytes);
}

}  // namespace
}  // namespace cuopr::refhost::testing
