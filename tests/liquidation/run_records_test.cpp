// The record that each commit keeps of its run: when, with which module file, the loans, rows
// and the total of each concept, numbered in the order of the commits; a run that commits
// nothing records nothing; a database of an earlier host, without the records' tables, gets
// them at its first commit.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "csv_rows.h"
#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

const std::string kRuns =
    "SELECT RUN, PERIODO, quote(EMPLEADO), Loans, Rows_Posted, Left_Out, Module_Bytes FROM LIQUIDATION_RUNS ORDER BY "
    "RUN";

CommandResult liquidate(const std::string& db, std::vector<std::string> more) {
  std::vector<std::string> args{"liquidate", "--db", db, "--period", "2024-01"};
  args.insert(args.end(), more.begin(), more.end());
  return run_host(args);
}

std::string scratch_copy(const ScratchFolder& f) {
  const std::string db = f.path("p.db");
  fs::copy_file(base_payroll_database(), db);
  return db;
}

TEST(RunRecords, EachCommitRecordsItsRunAndTotals) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  ASSERT_EQ(liquidate(db, {"--out", f.path("rows.csv")}).status, 0);
  EXPECT_EQ(query_text(db, "SELECT count(*) FROM LIQUIDATION_RUNS"), "0\n");

  const CommandResult first = liquidate(db, {"--commit", "--out", f.path("rows.csv")});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.err.find(", recorded as run 1\n"), std::string::npos) << first.err;
  const auto rows = parse_csv_rows(read_file(f.path("rows.csv")));
  const std::uintmax_t module_bytes = fs::file_size(CUOPR_MODULE_PATH);
  EXPECT_EQ(query_text(db, kRuns),
            "1|2024-01|NULL|5|" + std::to_string(rows.size()) + "|0|" + std::to_string(module_bytes) + "\n");

  // Each concept's rows and total, as the CSV adds them up in loan order.
  std::map<std::string, std::pair<std::size_t, double>> expected;
  for (const auto& r : rows) {
    ++expected[r.concept_code].first;
    expected[r.concept_code].second += std::stod(r.amount);
  }
  std::string totals;
  for (const auto& [code, t] : expected) totals += "1|" + code + "|" + std::to_string(t.first) + "|1\n";
  EXPECT_EQ(query_text(db,
                       "SELECT t.RUN, t.CONCEPTO, t.Rows_Posted, t.Total = (SELECT sum(Valor) FROM RESULTS r WHERE"
                       " r.PERIODO = '2024-01' AND r.CONCEPTO = t.CONCEPTO) FROM LIQUIDATION_TOTALS t ORDER BY RUN,"
                       " CONCEPTO"),
            totals);

  const std::string when = query_text(db, "SELECT Committed_At FROM LIQUIDATION_RUNS");
  EXPECT_TRUE(std::regex_match(when, std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z\n")))
      << when;
  const std::string module =
      query_text(db, "SELECT Module, length(Module_SHA256), Module_Version, Host_Version FROM LIQUIDATION_RUNS");
  EXPECT_EQ(module, fs::canonical(CUOPR_MODULE_PATH).string() + "|64|1.0.0|1.0.0\n");

  // One employee's commit is the next run, and records its scope.
  const CommandResult second = liquidate(db, {"--commit", "--employee", "E03", "--out", f.path("e3.csv")});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(query_text(db, "SELECT RUN, quote(EMPLEADO), Loans FROM LIQUIDATION_RUNS WHERE RUN = 2"), "2|'E03'|2\n");
}

TEST(RunRecords, ADatabaseOfAnEarlierHostGetsTheTablesAtItsFirstCommit) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  run_sql(db, "DROP TABLE LIQUIDATION_RUNS; DROP TABLE LIQUIDATION_TOTALS");
  const CommandResult read_only = liquidate(db, {"--out", f.path("rows.csv")});
  ASSERT_EQ(read_only.status, 0) << read_only.err;
  EXPECT_EQ(query_text(db, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'LIQUIDATION%'"), "0\n");

  const CommandResult committed = liquidate(db, {"--commit", "--out", f.path("rows.csv")});
  ASSERT_EQ(committed.status, 0) << committed.err;
  EXPECT_EQ(query_text(db, "SELECT RUN, Loans FROM LIQUIDATION_RUNS"), "1|5\n");
}

TEST(RunRecords, ARecordTableOfAnotherFormIsRefusedBeforeTheRun) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  run_sql(db, "DROP TABLE LIQUIDATION_RUNS; CREATE TABLE LIQUIDATION_RUNS (RUN INTEGER, PERIODO TEXT)");
  // Without --commit the records are not written, and the table does not matter.
  EXPECT_EQ(liquidate(db, {"--out", f.path("rows.csv")}).status, 0);
  const CommandResult r = liquidate(db, {"--commit", "--out", f.path("rows.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("it lacks column LIQUIDATION_RUNS.EMPLEADO"), std::string::npos) << r.err;
  EXPECT_EQ(query_text(db, "SELECT count(*) FROM RESULTS"), "0\n");
}

// A total that is no number (kept by a host that let a sum overflow) is not carried on.
TEST(RunRecords, ACopyRefusesATotalThatIsNoFiniteNumber) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  ASSERT_EQ(liquidate(db, {"--commit", "--out", f.path("rows.csv")}).status, 0);
  run_sql(db, "UPDATE LIQUIDATION_TOTALS SET Total = 9e999 WHERE CONCEPTO = 'K01'");
  const CommandResult r = run_host({"copy", "--from", db, "--to", f.path("copy.db")});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("LIQUIDATION_TOTALS row 4 column Total: a total that is no finite number"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(f.path("copy.db")));
}

}  // namespace
}  // namespace cuopr::refhost::testing
