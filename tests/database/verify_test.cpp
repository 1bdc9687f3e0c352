// liquidate --verify: SQLite's integrity check of the file before anything is read. A file that
// fails it stops the run (status 1) with SQLite's findings, also where the damage lies in a
// table that the run would not read; a whole file goes on as without it. And a failure of the
// database in the middle of a call fails the run instead of passing for an answer.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "database_files.h"
#include "other_processes.h"
#include "refhost/cases/case_file.h"
#include "refhost/cases/case_runner.h"
#include "refhost/session/module_loader.h"

namespace cuopr::refhost::testing {
namespace {

std::vector<std::string> liquidate(const std::string& db, const std::string& out, std::vector<std::string> more = {}) {
  std::vector<std::string> args{"liquidate", "--db", db, "--period", "2024-01", "--out", out};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Overwrites the cell pointers of one leaf page of RESULTS, which holds the rows of an earlier
// period: the pointers then lead out of the page.
void damage_a_page_of_results(const std::string& db) {
  run_sql(db,
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
          "INSERT INTO RESULTS (PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor, Payable) "
          "SELECT '2023-12', printf('E%05d', i), 'L-1', 1, 'K01', i * 1.5, i * 150 FROM n");
  const long page = std::stol(query_text(
      db, "SELECT pageno FROM dbstat WHERE name = 'RESULTS' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 2"));
  const long page_size = std::stol(query_text(db, "PRAGMA page_size"));
  std::fstream file(db, std::ios::binary | std::ios::in | std::ios::out);
  constexpr long kLeafHeader = 8;
  file.seekp((page - 1) * page_size + kLeafHeader);
  const std::string garbage(24, '\xff');
  file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  if (!file.flush()) throw std::runtime_error("cannot damage " + db);
}

TEST(Verify, AWholeFileGoesOnAsWithoutIt) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db");
  copy_database(base_payroll_database(), db);
  ASSERT_EQ(run_host(liquidate(db, f.path("plain.csv"))).status, 0);
  const CommandResult r = run_host(liquidate(db, f.path("verified.csv"), {"--verify"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("SQLite's integrity check of " + db + " found no fault"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(f.path("verified.csv")), read_file(f.path("plain.csv")));
}

TEST(Verify, ADamagedPageStopsTheRunBeforeAnything) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db"), out = f.path("rows.csv");
  copy_database(base_payroll_database(), db);
  damage_a_page_of_results(db);
  // Without the check the run does not come near the damage.
  EXPECT_EQ(run_host(liquidate(db, f.path("unchecked.csv"))).status, 0);

  const std::string before = read_file(db);
  const CommandResult r = run_host(liquidate(db, out, {"--verify", "--commit"}));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(db + " fails SQLite's integrity check; its file is damaged:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing was liquidated or written"), std::string::npos) << r.err;
  EXPECT_FALSE(file_exists(out));
  EXPECT_TRUE(read_file(db) == before);
}

// A source of answers whose database fails at the salary record.
class FailingAnswers : public HostAnswers {
public:
  std::optional<double> salary_base(std::string_view) override { throw std::runtime_error("disk I/O error"); }
  std::string variable(std::string_view, std::string_view) override { return {}; }
  std::optional<std::string> system_variable(std::string_view) override { return std::nullopt; }
  double balance(std::string_view, std::string_view, std::string_view) override { return 0.0; }
  bool lib_execute(std::string_view, std::string&, std::string&) override { return true; }
  bool lib_fetch(std::uint8_t*, std::uint32_t) override { return false; }
};

TEST(FailingSource, FailsTheCallInsteadOfPassingForAnAnswer) {
  // The first thing that a call asks for is the salary record.
  const Case c;
  FailingAnswers answers;
  const ModuleEntry entry = load_module(CUOPR_MODULE_PATH);
  try {
    run_case_with(c, answers, entry);
    FAIL() << "the failure passed for an answer";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk I/O error");
  }
}

}  // namespace
}  // namespace cuopr::refhost::testing
