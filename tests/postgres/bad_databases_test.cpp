// The bad databases of PostgreSQL (tests/postgres/bad_databases.json, each a change to the
// clean payroll of base_payroll.sql copied onto the server): the values that typed columns can
// hold and the record fields cannot (NaN and the infinities in double precision, infinity and
// the years past 9999 or before Christ in date, texts longer than their fields), and tables
// that are not of the schema's form (a type, a view, a collation that ignores case, no key, no
// NOT NULL). Each fault is named as the SQLite store names it (a LIB row by its ctid, where
// SQLite gives its rowid); the run exits with status 1 and writes nothing, with one process
// or with workers; with --skip-invalid the loans that read the bad row are left out and keep
// their committed rows, and every other loan gets the clean payroll's rows. An entry's
// "database" gives the settings of the database it is made in (an ICU collation needs UTF8).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>

#include "bad_database_checks.h"
#include "host_command.h"
#include "pg_server.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kResults = "SELECT * FROM RESULTS ORDER BY PERIODO, EMPLEADO, N_PRESTAMO, SEQ";
const std::string kPreviousRows = "rows of an earlier run\n";
const std::string kPreviousTrace = "trace of an earlier run\n";

struct BadDatabase {
  json entry;
  std::string name() const { return entry["name"]; }
};

void PrintTo(const BadDatabase& b, std::ostream* os) { *os << b.name(); }

std::vector<BadDatabase> table() {
  std::vector<BadDatabase> out;
  for (const auto& e : json::parse(read_file(CUOPR_POSTGRES_DATA_DIR "/bad_databases.json"))) out.push_back({e});
  return out;
}

class PgBadDatabaseTest : public ::testing::TestWithParam<BadDatabase> {
protected:
  void SetUp() override {
    const CommandResult copied = run_host({"copy", "--from", base_payroll_database(), "--to", db_.uri()});
    ASSERT_EQ(copied.status, 0) << copied.err;
    const CommandResult clean = run_host({"liquidate", "--db", db_.uri(), "--period", "2024-01", "--commit"});
    ASSERT_EQ(clean.status, 0) << clean.err;
    clean_results_ = pg_query_text(db_.uri(), kResults);
    const std::string sql = GetParam().entry["sql"];
    if (!sql.empty()) pg_run_sql(db_.uri(), sql);
    rows_before_ = pg_all_rows(db_.uri());
    write_file(out_, kPreviousRows);
    write_file(trace_, kPreviousTrace);
  }

  CommandResult liquidate(bool skip_invalid, const char* jobs = "1") const {
    std::vector<std::string> args{
        "liquidate", "--db", db_.uri(), "--period", GetParam().entry.value("period", "2024-01"),
        "--out",     out_,   "--trace", trace_,     "--commit",
        "--jobs",    jobs};
    if (skip_invalid) args.push_back("--skip-invalid");
    return run_host(args);
  }

  void expect_nothing_written() const {
    EXPECT_EQ(pg_all_rows(db_.uri()), rows_before_) << "the database changed";
    EXPECT_EQ(read_file(out_), kPreviousRows);
    EXPECT_EQ(read_file(trace_), kPreviousTrace);
    std::vector<std::string> files;
    for (const auto& f : fs::directory_iterator(folder_.path("."))) files.push_back(f.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"rows.csv", "trace.txt"}));
  }

  PgTestDatabase db_{GetParam().entry.value("database", "ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C'")};
  ScratchFolder folder_;
  std::string out_ = folder_.path("rows.csv");
  std::string trace_ = folder_.path("trace.txt");
  std::string clean_results_;
  std::string rows_before_;
};

TEST_P(PgBadDatabaseTest, NamesTheFaultAndWritesNothing) {
  const CommandResult r = liquidate(false);
  expect_the_fault_named(r, GetParam().entry);
  expect_nothing_written();
}

TEST_P(PgBadDatabaseTest, WorkersNameTheSameFaults) {
  const CommandResult one = liquidate(false, "1");
  const CommandResult three = liquidate(false, "3");
  EXPECT_EQ(three.status, one.status);
  EXPECT_EQ(three.err, one.err);
  expect_nothing_written();
}

TEST_P(PgBadDatabaseTest, SkipInvalidLeavesOutTheLoansThatReadTheRow) {
  const json& e = GetParam().entry;
  const CommandResult r = liquidate(true);
  if (e["left_out"].is_null()) {
    EXPECT_EQ(r.status, 1) << r.err;
    expect_nothing_written();
    return;
  }
  expect_the_others_liquidated(r, e, read_file(out_));
  if (!e.contains("replaces")) {
    EXPECT_EQ(pg_query_text(db_.uri(), kResults), clean_results_);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PgBadDatabaseTest, ::testing::ValuesIn(table()),
                         [](const auto& param_info) { return param_info.param.name(); });

}  // namespace
}  // namespace cuopr::refhost::testing
