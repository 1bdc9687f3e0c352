// A commit of a run during which another connection changed the database: the run derived its
// rows and the MSP:F_Ult_Int / MSP:Per_I it writes back from what it read, so it commits
// nothing (status 8) and the other connection's change stays. To make the change land between
// the run's reads and its commit, the other connection (the sqlite3 shell) holds the write
// lock from before the run starts, so that the commit waits; once cuopr-host says that it
// waits, the shell makes its change and commits.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>

#include "database_files.h"
#include "other_processes.h"

namespace cuopr::refhost::testing {
namespace {

constexpr milliseconds kLongEnough{10000};

struct Change {
  const char* name;
  const char* sql;
};

// Any table counts, also one that the run does not read: SQLite tells only that the file
// changed, not where.
constexpr Change kChanges[] = {
    {"write_back_fields_of_a_loan_the_run_writes_back",
     "UPDATE MSP SET F_Ult_Int = '2023-11-30', Per_I = 60 WHERE EMPLEADO = 'E03' AND N_PRESTAMO = 'L-5';"},
    {"installment_of_a_loan", "UPDATE MSP SET Cuota = 999.0 WHERE EMPLEADO = 'E01' AND N_PRESTAMO = 'L-1';"},
    {"balance", "UPDATE BALANCES SET Saldo = 10.0 WHERE EMPLEADO = 'E01' AND N_PRESTAMO = 'L-1';"},
    {"movement", "INSERT INTO LIB VALUES ('E01', 'L-1', '2024-01-15', 50.0, 0.0, 'X');"},
    {"salary_record", "UPDATE HSL SET Base = 1.0 WHERE EMPLEADO = 'E02';"},
    {"setting", "UPDATE VARIABLES SET VALOR = 'D' WHERE CONCEPTO = 'I01' AND NOMBRE = 'MSP:TpCalcInt';"},
    {"a_table_the_run_does_not_read", "CREATE TABLE NOTES (TEXTO TEXT); INSERT INTO NOTES VALUES ('x');"},
};

struct StaleCase {
  Change change;
  const char* journal_mode;
};

void PrintTo(const StaleCase& c, std::ostream* out) { *out << c.change.name << " in journal mode " << c.journal_mode; }

std::string case_name(const ::testing::TestParamInfo<StaleCase>& info) {
  return std::string(info.param.change.name) + "_" + info.param.journal_mode;
}

std::vector<StaleCase> all_cases() {
  std::vector<StaleCase> cases;
  for (const char* mode : {"delete", "wal"})
    for (const auto& change : kChanges) cases.push_back({change, mode});
  return cases;
}

class StaleCommit : public ::testing::TestWithParam<StaleCase> {};

TEST_P(StaleCommit, CommitsNothingAndKeepsTheOtherChange) {
  const StaleCase& c = GetParam();
  const ScratchFolder f;
  const std::string db = f.path("payroll.db"), out = f.path("rows.csv");
  copy_database(base_payroll_database(), db);
  run_sql(db, std::string("PRAGMA journal_mode = ") + c.journal_mode);
  // What the database is to hold afterwards: the other connection's change and nothing else.
  const std::string changed_alone = f.path("changed-alone.db");
  copy_database(db, changed_alone);
  run_sql(changed_alone, c.change.sql);
  const std::string expected = database_state(changed_alone);

  SqliteShell other(db);
  other.send("BEGIN IMMEDIATE;");
  other.sync();
  HostRun host({"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out", out});
  ASSERT_TRUE(host.err_holds("waiting for the lock on " + db, kLongEnough)) << host.err();
  other.send(c.change.sql);
  other.send("COMMIT;");
  other.sync();

  EXPECT_EQ(host.wait(), 8) << host.err();
  EXPECT_NE(host.err().find("another connection wrote to " + db + " after this run began to read it"),
            std::string::npos)
      << host.err();
  EXPECT_NE(host.err().find("Nothing was committed"), std::string::npos) << host.err();
  EXPECT_FALSE(file_exists(out));
  EXPECT_EQ(database_state(db), expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, StaleCommit, ::testing::ValuesIn(all_cases()), case_name);

// The same wait, but the other connection changes nothing: the commit is made, as in a run
// that met no one.
TEST(StaleCommit, AWaitWithoutAChangeCommits) {
  const ScratchFolder f;
  const std::string quiet = f.path("quiet.db"), db = f.path("payroll.db");
  copy_database(base_payroll_database(), quiet);
  copy_database(base_payroll_database(), db);
  ASSERT_EQ(run_host({"liquidate", "--db", quiet, "--period", "2024-01", "--commit"}).status, 0);

  SqliteShell other(db);
  other.send("BEGIN IMMEDIATE;");
  other.sync();
  HostRun host({"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out", f.path("rows.csv")});
  ASSERT_TRUE(host.err_holds("waiting for the lock on " + db, kLongEnough)) << host.err();
  other.send("ROLLBACK;");
  other.sync();
  EXPECT_EQ(host.wait(), 0) << host.err();
  EXPECT_EQ(database_state(db), database_state(quiet));
}

// A run without --commit writes its rows all the same, and says that they may mix the data as
// they were before and after the other connection's change (the slow module makes the run last
// long enough for the change to land in its middle).
TEST(ChangeDuringARunWithoutCommit, IsSaidBesideTheRows) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db"), out = f.path("rows.csv");
  copy_database(demo_database(200), db);
  HostRun host({"liquidate", "--db", db, "--period", "2024-01", "--out", out, "--module", CUOPR_SLOW_MODULE_PATH});
  std::this_thread::sleep_for(milliseconds(200));
  SqliteShell other(db);
  other.send("UPDATE MSP SET Cuota = Cuota + 1;");
  other.sync();
  ASSERT_FALSE(host.ends_within(milliseconds(0))) << "the run ended before the change: " << host.err();
  EXPECT_EQ(host.wait(), 0) << host.err();
  EXPECT_NE(host.err().find("another connection wrote to " + db +
                            " during the run: the rows may mix the data as they were before and after"),
            std::string::npos)
      << host.err();
  EXPECT_TRUE(file_exists(out));
}

}  // namespace
}  // namespace cuopr::refhost::testing
