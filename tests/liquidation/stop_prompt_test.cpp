// A statement on LIB that fails (here: the table is gone) raises the stop prompt. With no
// terminal the command line answers: "end" (the default) ends the program with status 4,
// names the loan, and leaves the output, the trace and the database (RESULTS and MSP) as they
// were; "go-on" finishes the run and puts every failed statement on the clipboard file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kEmployees = 200;

// A demo payroll committed once, then without its LIB table.
std::string broken_payroll(const ScratchFolder& f) {
  const std::string db = f.path("payroll.db");
  fs::copy_file(demo_database(kEmployees), db);
  const CommandResult committed = run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit"});
  if (committed.status != 0) throw std::runtime_error(committed.err);
  run_sql(db, "DROP TABLE LIB");
  return db;
}

class EndAtStopPrompt : public ::testing::TestWithParam<std::string> {};

TEST_P(EndAtStopPrompt, LeavesNoOutputAndNoCommit) {
  const ScratchFolder f;
  const std::string db = broken_payroll(f);
  const std::string bytes = read_file(db);
  write_file(f.path("rows.csv"), "earlier rows\n");
  write_file(f.path("trace.txt"), "earlier trace\n");

  const CommandResult r = run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out",
                                    f.path("rows.csv"), "--trace", f.path("trace.txt"), "--jobs", GetParam()});
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_NE(r.err.find("the statement on LIB failed: no such table: LIB"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ended at the stop prompt, at loan "), std::string::npos) << r.err;
  if (GetParam() == "1") {
    EXPECT_NE(r.err.find("at loan 1 of "), std::string::npos) << r.err;
  }
  EXPECT_EQ(read_file(db), bytes);
  EXPECT_EQ(read_file(f.path("rows.csv")), "earlier rows\n");
  EXPECT_EQ(read_file(f.path("trace.txt")), "earlier trace\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(f.path(".")), fs::directory_iterator{}), 3);
}

INSTANTIATE_TEST_SUITE_P(Jobs, EndAtStopPrompt, ::testing::Values("1", "3"));

TEST(GoOnAtStopPrompt, FinishesAndPutsEachStatementOnTheClipboard) {
  const ScratchFolder f;
  const std::string db = broken_payroll(f);
  // A failed statement reads no row: the rows are those of a payroll without movements.
  const std::string empty = f.path("empty.db");
  fs::copy_file(demo_database(kEmployees), empty);
  run_sql(empty, "DELETE FROM LIB");
  const CommandResult without_movements = run_host({"liquidate", "--db", empty, "--period", "2024-01"});
  ASSERT_EQ(without_movements.status, 0) << without_movements.err;
  for (const std::string jobs : {"1", "2"}) {
    const std::string clipboard = f.path("clipboard-" + jobs + ".txt");
    const CommandResult r = run_host({"liquidate", "--db", db, "--period", "2024-01", "--on-sql-error", "go-on",
                                      "--clipboard", clipboard, "--jobs", jobs});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("statements placed on the clipboard: " + clipboard), std::string::npos) << r.err;
    const std::string statements = read_file(clipboard);
    const auto lines = std::count(statements.begin(), statements.end(), '\n');
    EXPECT_NE(r.err.find("the statement on LIB failed for " + std::to_string(lines) + " loans"), std::string::npos)
        << r.err;
    EXPECT_EQ(statements.rfind("Select * from LIB  WHERE  LIB.EMPLEADO = 'E00", 0), 0u) << statements;
    EXPECT_EQ(statements, read_file(f.path("clipboard-1.txt")));
    EXPECT_EQ(r.out, without_movements.out);
  }
}

}  // namespace
}  // namespace cuopr::refhost::testing
