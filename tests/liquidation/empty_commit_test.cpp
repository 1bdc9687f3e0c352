// A commit of no loans would take the period's rows out of RESULTS and put none in: it is
// refused (status 12, nothing written) unless --allow-empty asks for it. Without --commit an
// empty payroll is only said.
#include <gtest/gtest.h>

#include <filesystem>

#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

// Ordered by period, loan and sequence, so that two readings can be compared as plain text
// whatever order the rows are stored in.
const std::string kResults = "SELECT * FROM RESULTS ORDER BY PERIODO, EMPLEADO, N_PRESTAMO, SEQ";

struct EmptyRun {
  // A row gets its empty payroll either from sql, which changes the database, or from more, which
  // narrows or filters the run; an empty sql leaves the database alone.
  std::string name;
  std::string sql;                // what empties the payroll, after a clean commit
  std::vector<std::string> more;  // further arguments of the run
};

void PrintTo(const EmptyRun& e, std::ostream* os) { *os << e.name; }

class EmptyCommitTest : public ::testing::TestWithParam<EmptyRun> {};

TEST_P(EmptyCommitTest, IsRefusedUnlessAskedFor) {
  const EmptyRun& e = GetParam();
  const ScratchFolder f;
  const std::string db = f.path("payroll.db");
  fs::copy_file(base_payroll_database(), db);
  // The row's own arguments go into each of the three runs, so these differ only in --commit and
  // --allow-empty.
  auto liquidate = [&](std::vector<std::string> more) {
    std::vector<std::string> args{"liquidate", "--db", db, "--period", "2024-01", "--out", f.path("rows.csv")};
    args.insert(args.end(), e.more.begin(), e.more.end());
    args.insert(args.end(), more.begin(), more.end());
    return run_host(args);
  };
  // This commit runs without the row's arguments, so RESULTS holds rows that an empty commit could
  // take away; the next assertion makes sure of it.
  ASSERT_EQ(run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit"}).status, 0);
  ASSERT_FALSE(query_text(db, kResults).empty());
  if (!e.sql.empty()) run_sql(db, e.sql);
  // Taken after the row's SQL, so that any later difference comes from the host.
  const std::string bytes = read_file(db);

  const CommandResult refused = liquidate({"--commit"});
  EXPECT_EQ(refused.status, 12) << refused.err;
  EXPECT_NE(refused.err.find("a commit of no loans is refused"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--allow-empty"), std::string::npos) << refused.err;
  EXPECT_EQ(read_file(db), bytes);
  // Has to be checked before the next run, which writes rows.csv itself.
  EXPECT_FALSE(fs::exists(f.path("rows.csv")));

  const CommandResult looked_at = liquidate({});
  // Status 6 is what a run gives when --skip-invalid left loans out, as in the last row of the
  // table; the other rows may end with 0.
  EXPECT_TRUE(looked_at.status == 0 || looked_at.status == 6) << looked_at.err;
  EXPECT_EQ(read_file(f.path("rows.csv")), "employee,loan,concept,amount,payable\n");
  EXPECT_EQ(read_file(db), bytes);

  const CommandResult asked = liquidate({"--commit", "--allow-empty"});
  EXPECT_TRUE(asked.status == 0 || asked.status == 6) << asked.err;
  EXPECT_NE(asked.err.find("committed: 0 rows"), std::string::npos) << asked.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmptyCommitTest,
    ::testing::Values(EmptyRun{"no_loans", "DELETE FROM MSP", {}},
                      EmptyRun{"no_such_employee", "", {"--employee", "E99"}},
                      EmptyRun{"every_loan_left_out", "UPDATE MSP SET Clase = 'AV'", {"--skip-invalid"}}),
    [](const auto& param) { return param.param.name; });

// With --allow-empty the period's rows go, as asked; the loans left out keep theirs.
TEST(EmptyCommit, AllowedEmptiesThePeriodButTheLoansLeftOut) {
  // Two empty commits with different results. In the first the loans are still in MSP but left
  // out, so their rows in RESULTS stay. In the second MSP has no loans, nothing is left out, and
  // the period's rows go.
  const ScratchFolder f;
  const std::string db = f.path("payroll.db");
  fs::copy_file(base_payroll_database(), db);
  ASSERT_EQ(run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit"}).status, 0);
  const std::string before = query_text(db, kResults);
  run_sql(db, "UPDATE MSP SET Clase = 'AV'");
  const CommandResult skipped =
      run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit", "--skip-invalid", "--allow-empty"});
  EXPECT_EQ(skipped.status, 6) << skipped.err;
  EXPECT_EQ(query_text(db, kResults), before);
  run_sql(db, "DELETE FROM MSP");
  const CommandResult emptied = run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit", "--allow-empty"});
  EXPECT_EQ(emptied.status, 0) << emptied.err;
  EXPECT_EQ(query_text(db, kResults), "");
}

}  // namespace
}  // namespace cuopr::refhost::testing
