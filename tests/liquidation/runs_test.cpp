// Whole runs of the liquidation: worker processes give the same bytes as one process; a
// commit stores what the output shows and a second commit replaces it; one employee's run
// replaces only that employee's rows; without --commit the database is only read; CSV and
// JSON hold the same rows.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

#include "csv_rows.h"
#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

// Runs the host program as a command and judges it from outside, by exit status, standard error,
// the files it writes and SQL queries made afterwards. Tests that change a database first copy one
// into a scratch folder or create one there; the read-only runs use the shared demo and base
// databases directly. What is expected comes mostly from another run (one process against several,
// a second commit against the first) or is rebuilt from the CSV rows by results_of and compared
// with the table. Checks on sizes, row counts and worker counts keep such comparisons from passing
// on empty output or on a run that was not parallel.
constexpr std::size_t kEmployees = 600;
// The ORDER BY makes two query texts comparable whatever the storage order, and puts the rows in
// the order in which results_of walks the CSV: by loan, then by number within the loan.
const std::string kResults = "SELECT * FROM RESULTS ORDER BY PERIODO, EMPLEADO, N_PRESTAMO, SEQ";
// F_Ult_Int and Per_I are the loan columns that a commit fills in, so this text before and after a
// run shows whether MSP was written.
const std::string kWrittenBack = "SELECT EMPLEADO, N_PRESTAMO, F_Ult_Int, Per_I FROM MSP ORDER BY EMPLEADO, N_PRESTAMO";

// The period is fixed here and results_of writes the same "2024-01" into its text, so the two must
// change together. Tests of another period call run_host themselves.
CommandResult liquidate(const std::string& db, std::vector<std::string> more) {
  std::vector<std::string> args{"liquidate", "--db", db, "--period", "2024-01"};
  args.insert(args.end(), more.begin(), more.end());
  return run_host(args);
}

TEST(Jobs, FourWorkersGiveTheBytesOfOneProcess) {
  const ScratchFolder f;
  const std::string db = demo_database(kEmployees);
  // Both formats are run, since each has its own text to be put together from the workers' parts;
  // the trace is compared each time too.
  for (const std::string format : {"csv", "json"}) {
    const CommandResult one =
        liquidate(db, {"--format", format, "--out", f.path("one"), "--trace", f.path("one.trace")});
    const CommandResult four =
        liquidate(db, {"--format", format, "--out", f.path("four"), "--trace", f.path("four.trace"), "--jobs", "4"});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(four.status, 0) << four.err;
    // Two empty or nearly empty files would also be equal, so these floors make sure that there is
    // something to compare.
    EXPECT_GT(read_file(f.path("one")).size(), 10000u);
    EXPECT_GT(read_file(f.path("one.trace")).size(), 1501u);
    EXPECT_EQ(read_file(f.path("four")), read_file(f.path("one"))) << format;
    EXPECT_EQ(read_file(f.path("four.trace")), read_file(f.path("one.trace"))) << format;
    // Without this check, a run that ignored --jobs and used one process would pass all the
    // comparisons above.
    EXPECT_NE(four.err.find("4 workers"), std::string::npos) << four.err;
  }
}

TEST(Jobs, MoreWorkersThanLoansAndStandardOutput) {
  const std::string db = base_payroll_database();
  const CommandResult one = liquidate(db, {});
  // The base payroll has five loans, so 16 requested workers come down to 5, one for each loan, as
  // the message checked below says. No --out is given, so the rows are taken from standard output.
  const CommandResult many = liquidate(db, {"--jobs", "16"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(many.out, one.out);
  EXPECT_NE(many.err.find("5 workers"), std::string::npos) << many.err;
}

// A large payroll's rows are written in pieces side by side and put together as one text.
TEST(Jobs, ALargePayrollsRowsComeOutAsFromOneProcess) {
  const std::string db = demo_database(10000);
  for (const std::string format : {"csv", "json"}) {
    const CommandResult one = liquidate(db, {"--format", format});
    const CommandResult three = liquidate(db, {"--format", format, "--jobs", "3"});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(three.status, 0) << three.err;
    // The floor on the size shows that the run really gave a large text; the equality below means
    // little without it.
    EXPECT_GT(one.out.size(), 500000u);
    EXPECT_EQ(three.out, one.out) << format;
  }
}

// Workers read the loans side by side and put them in key order themselves: loans stored out
// of key order, and keys of a collation of the database's own (NOCASE orders 'e...' among
// 'E...'), still come out in the order of one process.
TEST(Jobs, LoansOutOfKeyOrderOrOfAnotherCollationKeepTheOrderOfOneProcess) {
  const ScratchFolder f;
  const std::string shuffled = f.path("shuffled.db"), nocase = f.path("nocase.db");
  fs::copy_file(demo_database(kEmployees), shuffled);
  // The loans go back in descending key order, so a plain scan of the table meets them backwards.
  // The temporary table lasts only as long as the connection that runs this script.
  run_sql(shuffled,
          "CREATE TEMP TABLE loans AS SELECT * FROM MSP; DELETE FROM MSP;"
          "INSERT INTO MSP SELECT * FROM loans ORDER BY N_PRESTAMO DESC, EMPLEADO DESC;");
  fs::copy_file(demo_database(kEmployees), nocase);
  std::string lower;
  // The four tables change together, so that a lower-cased employee's loans still match their rows
  // in the others. The codes come from the table picked, filled before the first UPDATE: read from
  // MSP itself, they would already be lower-case once MSP was done, and would match nothing in the
  // other three.
  for (const std::string table : {"MSP", "HSL", "BALANCES", "LIB"})
    lower += "UPDATE " + table + " SET EMPLEADO = lower(EMPLEADO) WHERE EMPLEADO IN (SELECT EMPLEADO FROM picked);";
  // SQLite cannot change the collation of an existing column, so MSP is dropped and created again.
  // The rows return through SELECT *, by position, so the columns must stand in their former
  // order. The index names no collation and therefore takes NOCASE from the column.
  run_sql(nocase,
          "CREATE TEMP TABLE picked AS SELECT DISTINCT EMPLEADO FROM MSP WHERE rowid % 3 = 0;" + lower +
              "CREATE TEMP TABLE loans AS SELECT * FROM MSP; DROP TABLE MSP;"
              "CREATE TABLE MSP (EMPLEADO TEXT NOT NULL COLLATE NOCASE, N_PRESTAMO TEXT NOT NULL, CMP TEXT NOT NULL,"
              " F_Prestamo TEXT, Valor REAL NOT NULL DEFAULT 0, Valor_P REAL NOT NULL DEFAULT 0,"
              " Clase TEXT NOT NULL DEFAULT '', I REAL NOT NULL DEFAULT 0, Per_I INTEGER NOT NULL DEFAULT 0,"
              " F_Ult_Int TEXT, Cuota REAL NOT NULL DEFAULT 0, Porc_Cargo REAL NOT NULL DEFAULT 0,"
              " Base_Dias TEXT NOT NULL DEFAULT '');"
              "INSERT INTO MSP SELECT * FROM loans; CREATE INDEX MSP_LOAN ON MSP (EMPLEADO, N_PRESTAMO);");
  const CommandResult original = liquidate(demo_database(kEmployees), {});
  ASSERT_EQ(original.status, 0) << original.err;
  for (const std::string& db : {shuffled, nocase}) {
    const CommandResult one = liquidate(db, {});
    const CommandResult four = liquidate(db, {"--jobs", "4"});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(four.status, 0) << four.err;
    // Each database is compared with itself under one process, as the right order for NOCASE keys
    // is not that of the original database.
    EXPECT_EQ(four.out, one.out) << db;
  }
  // Only the storage order differs in the shuffled copy, so its output must equal the original's
  // byte for byte. In the other copy the case of some codes differs as well, so only the number of
  // rows can be compared.
  EXPECT_EQ(liquidate(shuffled, {}).out, original.out);
  const auto nocase_rows = parse_csv_rows(liquidate(nocase, {}).out);
  EXPECT_EQ(nocase_rows.size(), parse_csv_rows(original.out).size());
  EXPECT_NE(nocase_rows.front().employee, nocase_rows.back().employee);
}

// RESULTS as the rows of an output say it must be: numbered within each loan, amounts bit
// for bit (printed at 17 digits, as query_text prints them), payable amounts in minor units.
std::string results_of(const std::vector<CsvRow>& rows) {
  std::string text, last_loan;
  int seq = 0;
  for (const auto& r : rows) {
    seq = r.employee + "/" + r.loan == last_loan ? seq + 1 : 1;
    last_loan = r.employee + "/" + r.loan;
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.17g", std::strtod(r.amount.c_str(), nullptr));
    // Payable: the output's fixed decimals as a whole number of minor units.
    std::string payable = r.payable;
    payable.erase(std::remove(payable.begin(), payable.end(), '.'), payable.end());
    text += "2024-01|" + r.employee + "|" + r.loan + "|" + std::to_string(seq) + "|" + r.concept_code + "|" + amount +
            "|" + std::to_string(std::stoll(payable)) + "\n";
  }
  return text;
}

TEST(Commit, SecondCommitOfThePeriodLeavesTheSameResults) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db");
  fs::copy_file(demo_database(kEmployees), db);
  const std::string msp_before = query_text(db, kWrittenBack);

  const CommandResult first = liquidate(db, {"--commit", "--out", f.path("first.csv")});
  ASSERT_EQ(first.status, 0) << first.err;
  // Both texts are taken between the commits: the second run starts from the MSP that the first
  // one wrote back, and must still reach the same rows.
  const std::string results = query_text(db, kResults), msp = query_text(db, kWrittenBack);
  const auto rows = parse_csv_rows(read_file(f.path("first.csv")));
  EXPECT_EQ(results, results_of(rows));
  EXPECT_NE(msp, msp_before) << "the demo has loans whose interest date and days the module fills in";

  const CommandResult second = liquidate(db, {"--commit", "--out", f.path("second.csv"), "--jobs", "2"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(query_text(db, kResults), results);
  EXPECT_EQ(query_text(db, kWrittenBack), msp);
  EXPECT_EQ(read_file(f.path("second.csv")), read_file(f.path("first.csv")));
  // The count of replaced rows equals the first run's rows, so the second commit removed all of
  // them before storing its own.
  EXPECT_NE(second.err.find("(" + std::to_string(rows.size()) + " replaced)"), std::string::npos) << second.err;
}

TEST(Commit, OneEmployeesRunReplacesOnlyTheirRows) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db");
  fs::copy_file(base_payroll_database(), db);
  ASSERT_EQ(liquidate(db, {"--commit"}).status, 0);
  const std::string others =
      "SELECT * FROM RESULTS WHERE EMPLEADO <> 'E01' ORDER BY PERIODO, EMPLEADO, N_PRESTAMO, SEQ";
  const std::string others_before = query_text(db, others);
  // If the other employees had no rows, the last comparison of this test would hold without
  // proving anything.
  ASSERT_FALSE(others_before.empty());
  // Both groups get new balances. A run that wrongly reached the others would work from 7.0 and
  // could change their rows, while E01's stored rows must follow the run made with 100.0.
  run_sql(db,
          "UPDATE BALANCES SET Saldo = 100.0 WHERE EMPLEADO = 'E01'; "
          "UPDATE BALANCES SET Saldo = 7.0 WHERE EMPLEADO <> 'E01'");

  const CommandResult one = liquidate(db, {"--commit", "--employee", "E01"});
  ASSERT_EQ(one.status, 0) << one.err;
  const auto shown = parse_csv_rows(one.out);
  ASSERT_FALSE(shown.empty());
  for (const auto& r : shown) EXPECT_EQ(r.employee, "E01");
  EXPECT_EQ(query_text(db, "SELECT * FROM RESULTS WHERE EMPLEADO = 'E01' ORDER BY PERIODO, EMPLEADO, N_PRESTAMO, SEQ"),
            results_of(shown));
  // The others keep the rows of the first run, though their balances changed since.
  EXPECT_EQ(query_text(db, others), others_before);
}

TEST(ReadOnly, WithoutCommitTheDatabaseIsOnlyRead) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db");
  fs::copy_file(demo_database(kEmployees), db);
  // The whole file is compared, not just its rows, so even a write that stores the same values
  // again can show up.
  const std::string bytes = read_file(db);
  for (const std::string jobs : {"1", "2"}) {
    const CommandResult r = liquidate(db, {"--jobs", jobs, "--out", f.path("rows.csv"), "--trace", f.path("trace")});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(read_file(db), bytes);
}

TEST(Commit, ACommitThatFailsStoresNothing) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db");
  fs::copy_file(demo_database(kEmployees), db);
  ASSERT_EQ(liquidate(db, {"--commit"}).status, 0);
  // The old rows are deleted before the new ones go in: the failure comes after that.
  run_sql(db,
          "CREATE TRIGGER closed BEFORE INSERT ON RESULTS BEGIN SELECT RAISE(ABORT, 'results are closed'); END; "
          "UPDATE MSP SET F_Ult_Int = NULL, Per_I = 0");
  // The snapshot is taken after the trigger is made and the interest fields are cleared. A failed
  // commit must therefore leave MSP at NULL and 0 too, and not only bring back the deleted RESULTS
  // rows.
  const std::string bytes = read_file(db);
  write_file(f.path("rows.csv"), "earlier rows\n");
  const CommandResult r = liquidate(db, {"--commit", "--out", f.path("rows.csv"), "--jobs", "2"});
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_NE(r.err.find("results are closed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing was committed"), std::string::npos) << r.err;
  // The earlier output survives, so the new rows must not take its place before the commit has
  // succeeded.
  EXPECT_EQ(read_file(f.path("rows.csv")), "earlier rows\n");
  EXPECT_EQ(read_file(db), bytes);
}

TEST(Outputs, ADeviceIsWrittenToAndALinkKept) {
  const ScratchFolder f;
  const std::string db = base_payroll_database();
  // Moving a finished file onto the given path would replace the device node itself, so a device
  // has to be opened and written to.
  const CommandResult to_device = liquidate(db, {"--out", "/dev/null", "--trace", "/dev/null"});
  EXPECT_EQ(to_device.status, 0) << to_device.err;
  struct stat device {};
  ASSERT_EQ(stat("/dev/null", &device), 0);
  EXPECT_TRUE(S_ISCHR(device.st_mode)) << "/dev/null was replaced";

  // The target is relative and so resolves within the scratch folder. It does not exist yet: the
  // run has to create rows.csv through the link and leave the link in place.
  fs::create_symlink("rows.csv", f.path("latest.csv"));
  const CommandResult through_link = liquidate(db, {"--out", f.path("latest.csv")});
  ASSERT_EQ(through_link.status, 0) << through_link.err;
  EXPECT_TRUE(fs::is_symlink(f.path("latest.csv")));
  EXPECT_EQ(read_file(f.path("rows.csv")), liquidate(db, {}).out);
}

TEST(Formats, CsvAndJsonHoldTheSameRows) {
  const std::string db = base_payroll_database();
  const CommandResult csv = liquidate(db, {});
  const CommandResult json = liquidate(db, {"--format", "json"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  ASSERT_EQ(json.status, 0) << json.err;
  const auto rows = parse_csv_rows(csv.out);
  const auto objects = nlohmann::json::parse(json.out);
  // This must stop the test when the counts differ, since the loop indexes a constant JSON array,
  // where reading past the end is undefined.
  ASSERT_EQ(objects.size(), rows.size());
  bool quoted_loan = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(objects[i]["employee"], rows[i].employee);
    EXPECT_EQ(objects[i]["loan"], rows[i].loan);
    EXPECT_EQ(objects[i]["concept"], rows[i].concept_code);
    // Amounts are compared as doubles, since the two formats may spell the same number
    // differently.
    EXPECT_EQ(objects[i]["amount"].get<double>(), std::strtod(rows[i].amount.c_str(), nullptr));
    quoted_loan = quoted_loan || rows[i].loan == "L,4 \"x\"";
  }
  EXPECT_TRUE(quoted_loan) << csv.out;
  // The loan L,4 "x" holds a comma and quotes, so CSV encloses it in quotes and doubles the inner
  // ones: "L,4 ""x""".
  EXPECT_NE(csv.out.find("\"L,4 \"\"x\"\"\""), std::string::npos) << csv.out;
}

// SQLite keeps an integral REAL of a REAL column as an integer, so -0.0 there reads back as
// 0.0; a column declared without a type keeps the REAL as it is, and the module gets -0.0.
TEST(Amounts, NegativeZeroKeepsItsSignWhereTheColumnKeepsIt) {
  const ScratchFolder f;
  const std::string setup =
      "INSERT INTO TNM VALUES ('M', 30, 1000, 30); INSERT INTO CPR VALUES ('P1', 'M', '2023-03-01', '2023-03-31');"
      "INSERT INTO CMP (CMP, CPTO_K) VALUES ('C', 'K01');"
      "INSERT INTO MSP (EMPLEADO, N_PRESTAMO, CMP, Clase, Cuota) VALUES ('E', 'L', 'C', 'X', 10);"
      "INSERT INTO HSL VALUES ('E', 2000); INSERT INTO VARIABLES VALUES ('K01', 'MSP:Debug', 'X');";
  const std::string untyped =
      "DROP TABLE BALANCES; CREATE TABLE BALANCES (EMPLEADO TEXT NOT NULL, N_PRESTAMO TEXT NOT NULL,"
      " CONCEPTO TEXT NOT NULL, Saldo NOT NULL DEFAULT 0, PRIMARY KEY (EMPLEADO, N_PRESTAMO, CONCEPTO));";
  for (const bool keeps : {false, true}) {
    const std::string db = f.path(keeps ? "untyped.db" : "real.db");
    ASSERT_EQ(run_host({"init", "--db", db}).status, 0);
    // The balance goes in last, because the untyped variant drops and recreates BALANCES; a row
    // inserted earlier would be lost with the old table.
    run_sql(db, setup + (keeps ? untyped : "") + "INSERT INTO BALANCES VALUES ('E', 'L', 'K01', -0.0);");
    const std::string trace = f.path(keeps ? "untyped.trace" : "real.trace");
    const CommandResult r = run_host({"liquidate", "--db", db, "--period", "P1", "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.err;
    // The spaces around each value are part of the search: " 0 " cannot match inside "-0" or
    // "0.5", so each variant accepts only its own sign.
    const std::string wanted =
        keeps ? " CMP:Cpto_K K01 CuotaK$ -0 SldTtl$ -0 " : " CMP:Cpto_K K01 CuotaK$ 0 SldTtl$ 0 ";
    EXPECT_NE(read_file(trace).find(wanted), std::string::npos) << (keeps ? "untyped" : "REAL");
  }
}

// A concept code of the database is shown in the summary as SQL would read it back, so that a
// line break or a byte that is no UTF-8 inside it cannot break or fake a line of the summary.
TEST(Summary, ConceptCodesAreShownSpeltOut) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db");
  ASSERT_EQ(run_host({"init", "--db", db}).status, 0);
  run_sql(db,
          "INSERT INTO TNM VALUES ('M', 30, 1000, 30); INSERT INTO CPR VALUES ('P1', 'M', '2023-03-01', '2023-03-31');"
          "INSERT INTO CMP (CMP, CPTO_K) VALUES ('C', 'K' || char(10) || '1');"
          "INSERT INTO MSP (EMPLEADO, N_PRESTAMO, CMP, Clase, Cuota) VALUES ('E', 'L', 'C', 'X', 10);"
          "INSERT INTO HSL VALUES ('E', 2000); INSERT INTO BALANCES VALUES ('E', 'L', 'K' || char(10) || '1', 500);");
  const CommandResult r = run_host({"liquidate", "--db", db, "--period", "P1", "--out", f.path("rows.csv")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The code is K, a line feed and 1, which are the bytes 4B, 0A and 31, so the summary spells it
  // as a cast of X'4B0A31'.
  EXPECT_NE(r.err.find("CAST(X'4B0A31' AS TEXT)"), std::string::npos) << r.err;
  // The raw form must be absent as well, or the line feed would still split a line of the summary
  // in two.
  EXPECT_EQ(r.err.find("K\n1"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace cuopr::refhost::testing
