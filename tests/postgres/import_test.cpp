// import on PostgreSQL: the table of spreadsheet files gives what it gives on SQLite, with the
// same messages; what is refused leaves every row as it was, and what is taken liquidates. An
// import waits for the locks of other writers as a commit does, and one that is killed leaves
// the database as it was or with the whole file.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "../import/spreadsheet_cases.h"
#include "host_command.h"
#include "pg_server.h"

namespace cuopr::refhost::testing {
namespace {

TEST(PgImport, SpreadsheetFilesGiveWhatTheTableSaysAndWhatIsTakenLiquidates) {
  for (const auto& c : spreadsheet_cases()) {
    SCOPED_TRACE(c.name);
    const ScratchFolder f;
    const PgTestDatabase db;
    const CommandResult copied = run_host({"copy", "--from", base_payroll_database(), "--to", db.uri()});
    ASSERT_EQ(copied.status, 0) << copied.err;
    const std::string before = pg_all_rows(db.uri());
    const CommandResult r = run_host(import_arguments(c, db.uri(), spreadsheet_file(c, f)));
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const auto& words : c.out) EXPECT_NE(r.out.find(words), std::string::npos) << words << "\n" << r.out;
    for (const auto& words : c.err) EXPECT_NE(r.err.find(words), std::string::npos) << words << "\n" << r.err;
    if (r.status != 0) {
      EXPECT_EQ(pg_all_rows(db.uri()), before);
      continue;
    }
    for (const auto& [query, rows] : c.checks) EXPECT_EQ(pg_query_text(db.uri(), query), rows) << query;
    const CommandResult run = run_host({"liquidate", "--db", db.uri(), "--period", "2024-01"});
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

TEST(PgImport, WaitsForALockAsACommitDoesAndThenWritesNothing) {
  const ScratchFolder f;
  const PgTestDatabase db;
  ASSERT_EQ(run_host({"copy", "--from", base_payroll_database(), "--to", db.uri()}).status, 0);
  const std::string before = pg_all_rows(db.uri());
  write_file(f.path("HSL.csv"), "EMPLEADO,Base\nE04,100\n");
  {
    HeldConnection other(db.uri());
    other.run("BEGIN; LOCK TABLE HSL IN ROW EXCLUSIVE MODE");
    const CommandResult r =
        run_host({"import", "--db", db.uri(), "--table", "HSL", "--append", "--lock-wait", "1", f.path("HSL.csv")});
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_NE(r.err.find("nothing was imported"), std::string::npos) << r.err;
  }
  EXPECT_EQ(pg_all_rows(db.uri()), before);
}

TEST(PgImport, KilledLeavesTheTablesAsBeforeOrWithTheWholeFile) {
  const ScratchFolder f;
  std::string movements = "EMPLEADO,N_PRESTAMO,FECHA,Valor,Abono,Marca\n";
  for (int i = 0; i < 100000; ++i) movements += "E01,L-1,2024-01-0" + std::to_string(1 + i % 9) + ",1,0,X\n";
  write_file(f.path("LIB.csv"), movements);
  int as_before = 0, whole = 0;
  for (int round = 0; round < 8; ++round) {
    const PgTestDatabase db;
    ASSERT_EQ(run_host({"copy", "--from", base_payroll_database(), "--to", db.uri()}).status, 0);
    const std::string before = pg_all_rows(db.uri());
    const pid_t pid = start_host({"import", "--db", db.uri(), "--table", "LIB", "--replace", f.path("LIB.csv")});
    std::this_thread::sleep_for(std::chrono::milliseconds(60 * round));
    kill(pid, SIGKILL);
    wait_for_host(pid);
    // What a connection that is gone had not committed, no other connection sees.
    const std::string rows = pg_query_text(db.uri(), "SELECT count(*) FROM LIB");
    ASSERT_TRUE(rows == "100000\n" || pg_all_rows(db.uri()) == before) << "round " << round << ": " << rows;
    (rows == "100000\n" ? whole : as_before) += 1;
  }
  RecordProperty("killed_before_commit", as_before);
  RecordProperty("killed_after_commit", whole);
}

}  // namespace
}  // namespace cuopr::refhost::testing
