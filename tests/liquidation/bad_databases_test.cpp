// A table of databases with one fault each (tests/liquidation/bad_databases.json, each a
// change to the clean payroll of base_payroll.sql): the liquidation names the fault's table,
// key, column and value, exits with status 1 and writes nothing: the database, an output file
// and a trace file from before stay byte for byte as they were, and no temporary file stays
// behind. With --skip-invalid the loans that would read the bad row are left out and listed,
// and every other loan gets the rows of the clean payroll; a fault of the period or its
// payroll type still stops the run. An entry with "without_constraints" breaks the clean payroll
// as made without the schema's keys and NOT NULL (without_constraints.sql), where a key can
// have two rows and a column NULL. A second table (accepted_databases.json) holds databases
// that differ from the clean one in what does not matter and liquidate as it does.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "csv_rows.h"
#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kResults = "SELECT * FROM RESULTS ORDER BY PERIODO, EMPLEADO, N_PRESTAMO, SEQ";
const std::string kPreviousRows = "rows of an earlier run\n";
const std::string kPreviousTrace = "trace of an earlier run\n";

// The clean payroll's rows by loan ("EMPLEADO/N_PRESTAMO").
const std::map<std::string, std::vector<CsvRow>>& clean_rows() {
  static const auto rows = [] {
    const CommandResult r = run_host({"liquidate", "--db", base_payroll_database(), "--period", "2024-01"});
    if (r.status != 0) throw std::runtime_error("the clean payroll fails: " + r.err);
    return rows_by_loan(parse_csv_rows(r.out));
  }();
  return rows;
}

struct BadDatabase {
  json entry;
  std::string name() const { return entry["name"]; }
};

void PrintTo(const BadDatabase& b, std::ostream* os) { *os << b.name(); }

std::vector<BadDatabase> table(const char* file) {
  std::vector<BadDatabase> out;
  for (const auto& e : json::parse(read_file(std::string(CUOPR_LIQUIDATION_DATA_DIR "/") + file))) out.push_back({e});
  return out;
}

// A copy of the clean payroll with the entry's change. With commit_first the clean payroll is
// committed before the change (what a run that fails or leaves loans out must keep), and what
// that commit left in RESULTS is returned.
std::string make_database(const json& e, const std::string& db, bool commit_first = false) {
  if (e.contains("file")) {
    write_file(db, e["file"]);
    return {};
  }
  fs::copy_file(base_payroll_database(), db);
  std::string results;
  if (commit_first) {
    const CommandResult clean = run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit"});
    if (clean.status != 0) throw std::runtime_error("the clean payroll does not commit: " + clean.err);
    results = query_text(db, kResults);
  }
  if (e.value("without_constraints", false))
    run_sql(db, read_file(CUOPR_LIQUIDATION_DATA_DIR "/without_constraints.sql"));
  if (!e["sql"].get<std::string>().empty()) run_sql(db, e["sql"]);
  return results;
}

// A key as the message shows it, without its quotes when it is a plain SQL text.
std::string unquoted(const std::string& shown) {
  if (shown.size() < 2 || shown.front() != '\'' || shown.back() != '\'') return shown;
  std::string text;
  for (std::size_t i = 1; i + 1 < shown.size(); ++i) {
    text.push_back(shown[i]);
    if (shown[i] == '\'') ++i;
  }
  return text;
}

std::vector<std::string> left_out_lines(const std::string& err) {
  std::vector<std::string> keys;
  const std::string marker = "left out: EMPLEADO ", loan = ", N_PRESTAMO ";
  for (std::size_t at = err.find(marker); at != std::string::npos; at = err.find(marker, at + 1)) {
    const std::size_t end = err.find('\n', at);
    // "left out: EMPLEADO 'E01', N_PRESTAMO 'L-1'" -> "E01/L-1"
    const std::string line = err.substr(at + marker.size(), end - at - marker.size());
    const std::size_t split = line.rfind(loan);
    keys.push_back(unquoted(line.substr(0, split)) + "/" + unquoted(line.substr(split + loan.size())));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

class BadDatabaseTest : public ::testing::TestWithParam<BadDatabase> {
protected:
  void SetUp() override {
    clean_results_ = make_database(GetParam().entry, db_, true);
    db_bytes_ = read_file(db_);
    write_file(out_, kPreviousRows);
    write_file(trace_, kPreviousTrace);
  }

  CommandResult liquidate(bool skip_invalid, const char* jobs = "1") const {
    std::vector<std::string> args{"liquidate",
                                  "--db",
                                  db_,
                                  "--period",
                                  GetParam().entry.value("period", "2024-01"),
                                  "--out",
                                  out_,
                                  "--trace",
                                  trace_,
                                  "--commit",
                                  "--jobs",
                                  jobs,
                                  "--format",
                                  GetParam().entry.value("format", "csv")};
    if (skip_invalid) args.push_back("--skip-invalid");
    return run_host(args);
  }

  void expect_nothing_written() const {
    EXPECT_EQ(read_file(db_), db_bytes_) << "the database changed";
    EXPECT_EQ(read_file(out_), kPreviousRows);
    EXPECT_EQ(read_file(trace_), kPreviousTrace);
    std::vector<std::string> files;
    for (const auto& f : fs::directory_iterator(folder_.path("."))) files.push_back(f.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"payroll.db", "rows.csv", "trace.txt"}));
  }

  ScratchFolder folder_;
  std::string db_ = folder_.path("payroll.db");
  std::string out_ = folder_.path("rows.csv");
  std::string trace_ = folder_.path("trace.txt");
  std::string db_bytes_;
  std::string clean_results_;
};

TEST_P(BadDatabaseTest, NamesTheFaultAndWritesNothing) {
  const CommandResult r = liquidate(false);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(GetParam().entry["error"].get<std::string>()), std::string::npos)
      << "stderr:\n"
      << r.err << "expected to hold:\n"
      << GetParam().entry["error"].get<std::string>();
  EXPECT_EQ(r.out, "");
  expect_nothing_written();
}

// With workers the tables are read in shares side by side: the same faults, in the same order.
TEST_P(BadDatabaseTest, WorkersNameTheSameFaults) {
  const CommandResult one = liquidate(false, "1");
  const CommandResult three = liquidate(false, "3");
  EXPECT_EQ(three.status, one.status);
  EXPECT_EQ(three.err, one.err);
  expect_nothing_written();
}

TEST_P(BadDatabaseTest, SkipInvalidLeavesOutTheLoansThatReadTheRow) {
  const json& e = GetParam().entry;
  const CommandResult r = liquidate(true);
  if (e["left_out"].is_null()) {
    EXPECT_EQ(r.status, 1) << r.err;
    expect_nothing_written();
    return;
  }
  EXPECT_EQ(r.status, 6) << r.err;
  std::vector<std::string> wanted = e["left_out"];
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(left_out_lines(r.err), wanted) << r.err;
  EXPECT_NE(r.err.find("loans left out keep their"), std::string::npos) << r.err;

  // RESULTS as the clean commit left it: the loans left out kept their rows and the others got
  // the same again; only a loan whose key the fault changed has none (it is no loan any more).
  std::string kept_results;
  const std::string replaced = e.value("replaces", "");
  const std::string replaced_rows =
      "2024-01|" + replaced.substr(0, replaced.find('/')) + "|" + replaced.substr(replaced.find('/') + 1) + "|";
  std::istringstream lines(clean_results_);
  for (std::string line; std::getline(lines, line);)
    if (replaced.empty() || line.rfind(replaced_rows, 0) != 0) kept_results += line + "\n";
  EXPECT_EQ(query_text(db_, kResults), kept_results);
  EXPECT_NE(r.err.find(std::to_string(wanted.size()) + " loans left out for bad data"), std::string::npos) << r.err;

  // Every other loan as in the clean payroll (but the loan whose key the fault replaced).
  const auto got = rows_by_loan(parse_csv_rows(read_file(out_)));
  for (const auto& key : wanted) EXPECT_EQ(got.count(key), 0u) << key;
  for (const auto& [key, rows] : clean_rows())
    if (std::find(wanted.begin(), wanted.end(), key) == wanted.end() && key != e.value("replaces", "")) {
      EXPECT_EQ(got.count(key) ? got.at(key) : std::vector<CsvRow>{}, rows) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadDatabaseTest, ::testing::ValuesIn(table("bad_databases.json")),
                         [](const auto& param_info) { return param_info.param.name(); });

class AcceptedDatabaseTest : public ::testing::TestWithParam<BadDatabase> {};

TEST_P(AcceptedDatabaseTest, LiquidatesAsTheCleanPayroll) {
  ScratchFolder folder;
  const std::string db = folder.path("payroll.db");
  make_database(GetParam().entry, db);
  for (const char* jobs : {"1", "3"}) {
    const CommandResult r = run_host({"liquidate", "--db", db, "--period", "2024-01", "--jobs", jobs});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("bad data"), std::string::npos) << r.err;
    if (!GetParam().entry.value("rows_differ", false)) {
      EXPECT_EQ(rows_by_loan(parse_csv_rows(r.out)), clean_rows());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, AcceptedDatabaseTest, ::testing::ValuesIn(table("accepted_databases.json")),
                         [](const auto& param_info) { return param_info.param.name(); });

}  // namespace
}  // namespace cuopr::refhost::testing
