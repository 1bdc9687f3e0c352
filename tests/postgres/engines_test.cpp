// The same liquidation on both engines: a payroll made in SQLite and copied into PostgreSQL
// (cuopr-host copy keeps the rows' order, and so the order of ties in LIB.FECHA) liquidates to
// the same rows, trace, clipboard and committed RESULTS and write-back, byte for byte, with one
// process and with workers: the demo payroll, generated payrolls with and without ties in
// LIB.FECHA, a payroll whose LIB statement fails for every loan, and employee codes and loan
// numbers made to break the statement, which read exactly their own movements and leave the
// server as it was.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include <filesystem>

#include "../hostile_codes.h"
#include "csv_rows.h"
#include "host_command.h"
#include "pg_server.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

const std::string kResults =
    "SELECT PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor FROM RESULTS ORDER BY PERIODO, EMPLEADO, N_PRESTAMO, "
    "SEQ";
const std::string kWrittenBack = "SELECT EMPLEADO, N_PRESTAMO, F_Ult_Int, Per_I FROM MSP ORDER BY EMPLEADO, N_PRESTAMO";

// The generated payroll of tests/postgres/generated_payroll.sql, with or without ties in
// LIB.FECHA. Each engine orders the movements of one date its own way, and in cents their sum
// can depend on that order (docs/schema.md): with ties the amounts are in quarters, whose sums
// are exact in any order; without, in cents.
std::string generated_payroll(int loans, bool ties) { return generated_payroll_sql(loans, ties); }

// Each hostile loan's movements total its place in the list (1, 2, ...); the plain loan E1/L1
// has 1000. An installment of 1000 and a balance of 1000 leave a capital row of 1000 less the
// total that the statement read.
std::string hostile_payroll() {
  std::string sql =
      "INSERT INTO TNM VALUES ('MEN', 30, 1000, 30); INSERT INTO CPR VALUES ('2024-01', 'MEN', '2024-01-01', "
      "'2024-01-31'); INSERT INTO CMP (CMP, CPTO_K) VALUES ('C', 'K1');"
      "INSERT INTO MSP (EMPLEADO, N_PRESTAMO, CMP, Clase, Cuota) VALUES ('E1', 'L1', 'C', 'X', 100);"
      "INSERT INTO HSL VALUES ('E1', 1000); INSERT INTO BALANCES VALUES ('E1', 'L1', 'K1', 1000);"
      "INSERT INTO LIB VALUES ('E1', 'L1', '2024-01-05', 1000, 0, 'X');";
  for (std::size_t i = 0; i < kHostileLoans.size(); ++i) {
    const std::string e = sql_quoted(kHostileLoans[i].first), n = sql_quoted(kHostileLoans[i].second);
    sql += "INSERT INTO MSP (EMPLEADO, N_PRESTAMO, CMP, Clase, Cuota) VALUES (" + e + ", " + n + ", 'C', 'X', 100);";
    sql += "INSERT OR IGNORE INTO HSL VALUES (" + e + ", 1000);";
    sql += "INSERT INTO BALANCES VALUES (" + e + ", " + n + ", 'K1', 1000);";
    sql += "INSERT INTO LIB VALUES (" + e + ", " + n + ", '2024-01-05', " + std::to_string(i + 1) + ", 0, 'X');";
  }
  return sql;
}

struct Outputs {
  std::string rows, trace, clipboard, results, written_back;
};

// Liquidates the period with --commit and every output to a file of the folder.
Outputs liquidate(const std::string& db, const ScratchFolder& f, const std::string& tag, const std::string& jobs,
                  bool is_server) {
  const std::string out = f.path(tag + ".csv"), trace = f.path(tag + ".trace"), clipboard = f.path(tag + ".clip");
  const CommandResult r = run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out", out, "--trace",
                                    trace, "--clipboard", clipboard, "--on-sql-error", "go-on", "--jobs", jobs});
  EXPECT_EQ(r.status, 0) << tag << ":\n" << r.err;
  Outputs o{read_file(out), read_file(trace), read_file(clipboard), {}, {}};
  o.results = is_server ? pg_query_text(db, kResults) : query_text(db, kResults);
  o.written_back = is_server ? pg_query_text(db, kWrittenBack) : query_text(db, kWrittenBack);
  return o;
}

void copy_to_server(const std::string& file, const std::string& uri) {
  const CommandResult copied = run_host({"copy", "--from", file, "--to", uri});
  ASSERT_EQ(copied.status, 0) << copied.err;
}

// Both engines from the same payroll file, with one process and with four workers.
void expect_same_on_both(const std::string& payroll, const std::string& after_copy_sql = "") {
  for (const std::string jobs : {"1", "4"}) {
    const ScratchFolder f;
    const std::string file = f.path("payroll.db");
    fs::copy_file(payroll, file);
    const PgTestDatabase server;
    copy_to_server(file, server.uri());
    if (!after_copy_sql.empty()) {
      run_sql(file, after_copy_sql);
      pg_run_sql(server.uri(), after_copy_sql);
    }
    const Outputs sqlite = liquidate(file, f, "sqlite", jobs, false);
    const Outputs postgres = liquidate(server.uri(), f, "postgres", jobs, true);
    EXPECT_GT(sqlite.rows.size(), 100u);
    EXPECT_EQ(postgres.rows, sqlite.rows) << "--jobs " << jobs;
    EXPECT_EQ(postgres.trace, sqlite.trace) << "--jobs " << jobs;
    EXPECT_EQ(postgres.clipboard, sqlite.clipboard) << "--jobs " << jobs;
    EXPECT_EQ(postgres.results, sqlite.results) << "--jobs " << jobs;
    EXPECT_EQ(postgres.written_back, sqlite.written_back) << "--jobs " << jobs;
  }
}

std::string generated_database(bool ties) {
  static const ScratchFolder folder;
  const std::string path = folder.path(ties ? "ties.db" : "no-ties.db");
  if (!fs::exists(path)) {
    const CommandResult made = run_host({"init", "--db", path});
    if (made.status != 0) throw std::runtime_error(made.err);
    run_sql(path, generated_payroll(3000, ties));
  }
  return path;
}

TEST(BothEngines, TheDemoPayrollGivesTheSameBytes) {
  const std::string demo = demo_database(600);
  EXPECT_NE(query_text(demo, "SELECT count(*) FROM MSP WHERE F_Ult_Int IS NULL"), "0\n");
  expect_same_on_both(demo);
}

// The payable rows of each concept add up, to the minor unit, to the payable totals that the
// summary, RESULTS and LIQUIDATION_TOTALS give, on both engines and with eight workers.
TEST(BothEngines, PayableRowsAddUpToEveryPayableTotal) {
  const ScratchFolder f;
  const std::string file = f.path("payroll.db");
  fs::copy_file(demo_database(1000), file);
  const PgTestDatabase server;
  copy_to_server(file, server.uri());
  for (const bool is_server : {false, true}) {
    const std::string db = is_server ? server.uri() : file;
    const std::string out = f.path(is_server ? "pg.csv" : "sqlite.csv");
    const std::string page = f.path(is_server ? "pg.html" : "sqlite.html");
    const CommandResult r = run_host(
        {"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out", out, "--jobs", "8", "--report", page});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, long long> cents;
    for (const auto& row : parse_csv_rows(read_file(out))) {
      const std::size_t point = row.payable.find('.');
      ASSERT_EQ(row.payable.size() - point, 3u) << row.payable;
      cents[row.concept_code] += std::stoll(row.payable.substr(0, point) + row.payable.substr(point + 1));
    }
    std::string from_rows, from_summary;
    for (const auto& [code, c] : cents) {
      from_rows += code + "|" + std::to_string(c) + "\n";
      const std::string text = std::to_string(c / 100) + "." + (c % 100 < 10 ? "0" : "") + std::to_string(c % 100);
      EXPECT_NE(r.err.find("'" + code + "'"), std::string::npos);
      EXPECT_NE(r.err.find(" " + text + " "), std::string::npos) << code << " " << text << "\n" << r.err;
    }
    const auto query = [&](const std::string& sql) { return is_server ? pg_query_text(db, sql) : query_text(db, sql); };
    EXPECT_EQ(query("SELECT CONCEPTO, sum(Payable) FROM RESULTS WHERE PERIODO = '2024-01' GROUP BY CONCEPTO "
                    "ORDER BY CONCEPTO"),
              from_rows);
    EXPECT_EQ(query("SELECT CONCEPTO, Payable FROM LIQUIDATION_TOTALS ORDER BY CONCEPTO"), from_rows);
    EXPECT_EQ(query("SELECT Decimals FROM LIQUIDATION_RUNS"), "2\n");
    std::string from_report;
    const std::string html = read_file(page);
    const std::regex total(
        "<tr data-concept=\"([^\"]*)\"><td>.*?</td><td class=\"num\">[0-9,]+</td><td "
        "class=\"num\" data-value=\"([0-9]+)\\.([0-9]{2})\"");
    for (std::sregex_iterator m(html.begin(), html.end(), total), end; m != end; ++m)
      from_report += (*m)[1].str() + "|" + std::to_string(std::stoll((*m)[2].str() + (*m)[3].str())) + "\n";
    EXPECT_EQ(from_report, from_rows);
    EXPECT_NE(r.err.find("74 loans deduct a capital installment above their balance"), std::string::npos) << r.err;
  }
}

// A database of an earlier host: RESULTS without Payable, no HOST_SETTINGS, run records without
// the minor unit. Its copy and its first commit fill Payable from Valor, on either engine; the
// rows committed before then pay what they paid.
TEST(BothEngines, ADatabaseOfAnEarlierHostGainsPayableAtItsFirstCommit) {
  const ScratchFolder f;
  const std::string file = f.path("payroll.db");
  fs::copy_file(demo_database(600), file);
  const CommandResult first = run_host({"liquidate", "--db", file, "--period", "2024-01", "--commit"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string kPayable =
      "SELECT EMPLEADO, N_PRESTAMO, SEQ, Payable FROM RESULTS ORDER BY EMPLEADO, N_PRESTAMO, SEQ";
  const std::string payable = query_text(file, kPayable);
  const std::string earlier =
      "ALTER TABLE RESULTS DROP COLUMN Payable; DROP TABLE HOST_SETTINGS; "
      "ALTER TABLE LIQUIDATION_RUNS DROP COLUMN Decimals; ALTER TABLE LIQUIDATION_TOTALS DROP COLUMN Payable;";
  run_sql(file, earlier);

  const PgTestDatabase copied;
  copy_to_server(file, copied.uri());
  EXPECT_EQ(pg_query_text(copied.uri(), kPayable), payable);
  const CommandResult report = run_host({"report", "--db", file, "--period", "2024-01", "--out", f.path("r.html")});
  EXPECT_EQ(report.status, 0) << report.err;

  const PgTestDatabase server;
  copy_to_server(file, server.uri());
  pg_run_sql(server.uri(), earlier);
  for (const std::string& db : {file, server.uri()}) {
    const CommandResult one =
        run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit", "--employee", "E00005"});
    ASSERT_EQ(one.status, 0) << db << ":\n" << one.err;
    const bool is_server = db != file;
    EXPECT_EQ(is_server ? pg_query_text(db, kPayable) : query_text(db, kPayable), payable) << db;
    const std::string runs = "SELECT RUN, Decimals FROM LIQUIDATION_RUNS ORDER BY RUN";
    EXPECT_EQ(is_server ? pg_query_text(db, runs) : query_text(db, runs), "1|NULL\n2|2\n") << db;
  }
}

TEST(BothEngines, AGeneratedPayrollWithoutTiesGivesTheSameBytes) {
  const std::string db = generated_database(false);
  EXPECT_EQ(query_text(db,
                       "SELECT count(*) FROM (SELECT 1 FROM LIB GROUP BY EMPLEADO, N_PRESTAMO, FECHA "
                       "HAVING count(*) > 1)"),
            "0\n");
  expect_same_on_both(db);
}

TEST(BothEngines, AGeneratedPayrollWithTiesGivesTheSameBytes) {
  const std::string db = generated_database(true);
  EXPECT_NE(query_text(db,
                       "SELECT count(*) FROM (SELECT 1 FROM LIB GROUP BY EMPLEADO, N_PRESTAMO, FECHA "
                       "HAVING count(*) > 1)"),
            "0\n");
  expect_same_on_both(db);
}

// One employee's run replaces only that employee's rows, and explain tells the same on both.
TEST(BothEngines, OneEmployeesRunAndItsExplanationAreTheSame) {
  const ScratchFolder f;
  const std::string file = f.path("payroll.db");
  fs::copy_file(demo_database(600), file);
  const PgTestDatabase server;
  copy_to_server(file, server.uri());
  for (const std::string& db : {file, server.uri()})
    ASSERT_EQ(run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit"}).status, 0);
  const std::string others = "SELECT * FROM RESULTS WHERE EMPLEADO <> 'E00009' ORDER BY EMPLEADO, N_PRESTAMO, SEQ";
  const std::string others_before = query_text(file, others);
  ASSERT_EQ(pg_query_text(server.uri(), others), others_before);
  const std::string cut = "UPDATE BALANCES SET Saldo = 100.25";
  run_sql(file, cut);
  pg_run_sql(server.uri(), cut);
  std::vector<CommandResult> runs, explanations;
  for (const std::string& db : {file, server.uri()}) {
    runs.push_back(run_host({"liquidate", "--db", db, "--period", "2024-01", "--employee", "E00009", "--commit"}));
    EXPECT_EQ(runs.back().status, 0) << runs.back().err;
    explanations.push_back(run_host({"explain", "--db", db, "--period", "2024-01", "--employee", "E00009"}));
    EXPECT_EQ(explanations.back().status, 0) << explanations.back().err;
  }
  EXPECT_EQ(runs[1].out, runs[0].out);
  EXPECT_NE(explanations[0].out.find("Posted: K06"), std::string::npos) << explanations[0].out;
  EXPECT_EQ(explanations[1].out, explanations[0].out);
  EXPECT_EQ(pg_query_text(server.uri(), kResults), query_text(file, kResults));
  EXPECT_EQ(pg_query_text(server.uri(), others), others_before);
}

// The time of a commit, which differs from run to run: "2024-02-01T10:15:03Z".
std::string without_times(std::string text) {
  for (std::size_t at = text.find('T'); at != std::string::npos; at = text.find('T', at + 1))
    if (at >= 10 && at + 10 <= text.size() && text[at - 3] == '-' && text[at + 3] == ':' && text[at + 9] == 'Z')
      text.replace(at - 10, 20, "(time)");
  return text;
}

TEST(BothEngines, TheReportOfACommittedPeriodIsTheSame) {
  const ScratchFolder f;
  const std::string file = f.path("payroll.db");
  fs::copy_file(demo_database(600), file);
  const PgTestDatabase server;
  copy_to_server(file, server.uri());
  std::vector<std::string> pages;
  for (const std::string& db : {file, server.uri()}) {
    const std::string page = f.path(db == file ? "sqlite.html" : "postgres.html");
    const CommandResult committed = run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit"});
    ASSERT_EQ(committed.status, 0) << committed.err;
    const CommandResult report = run_host({"report", "--db", db, "--period", "2024-01", "--out", page, "--jobs", "2"});
    ASSERT_EQ(report.status, 0) << report.err;
    pages.push_back(without_times(read_file(page)));
  }
  EXPECT_GT(pages[0].size(), 10000u);
  EXPECT_EQ(pages[1], pages[0]);
}

// Without the table LIB the statement fails for every loan: each is left without its
// movements, and its statement is on the clipboard.
TEST(BothEngines, AStatementThatFailsPutsTheSameTextsOnTheClipboard) {
  const ScratchFolder f;
  const std::string file = f.path("payroll.db");
  fs::copy_file(base_payroll_database(), file);
  for (const std::string jobs : {"1", "3"}) {
    const ScratchFolder run;
    const std::string copy = run.path("payroll.db");
    fs::copy_file(file, copy);
    const PgTestDatabase server;
    copy_to_server(copy, server.uri());
    run_sql(copy, "DROP TABLE LIB");
    pg_run_sql(server.uri(), "DROP TABLE LIB");
    const Outputs sqlite = liquidate(copy, run, "sqlite", jobs, false);
    const Outputs postgres = liquidate(server.uri(), run, "postgres", jobs, true);
    EXPECT_NE(sqlite.clipboard.find("Select * from LIB  WHERE  LIB.EMPLEADO = 'E01'"), std::string::npos)
        << sqlite.clipboard;
    EXPECT_EQ(postgres.clipboard, sqlite.clipboard);
    EXPECT_EQ(postgres.rows, sqlite.rows);
    EXPECT_EQ(postgres.results, sqlite.results);
  }
}

TEST(BothEngines, HostileCodesReadOnlyTheirOwnMovementsAndChangeNothing) {
  const ScratchFolder f;
  const std::string file = f.path("hostile.db");
  ASSERT_EQ(run_host({"init", "--db", file}).status, 0);
  run_sql(file, hostile_payroll());
  const PgTestDatabase server;
  copy_to_server(file, server.uri());
  const std::string before = pg_all_rows(server.uri());
  for (const std::string jobs : {"1", "2"}) {
    const CommandResult on_file = run_host({"liquidate", "--db", file, "--period", "2024-01", "--jobs", jobs});
    const CommandResult on_server =
        run_host({"liquidate", "--db", server.uri(), "--period", "2024-01", "--jobs", jobs});
    ASSERT_EQ(on_file.status, 0) << on_file.err;
    ASSERT_EQ(on_server.status, 0) << on_server.err;
    EXPECT_EQ(on_server.out, on_file.out);
    for (std::size_t i = 0; i < kHostileLoans.size(); ++i) {
      char amount[32];
      std::snprintf(amount, sizeof amount, ",K1,%zu,%zu.00\n", 1000 - (i + 1), 1000 - (i + 1));
      EXPECT_NE(on_server.out.find(amount), std::string::npos) << kHostileLoans[i].first << "\n" << on_server.out;
    }
    // E1/L1 reads its 1000 of movements and posts no capital; nothing reads it but itself.
    EXPECT_EQ(on_server.out.find("E1,L1,"), std::string::npos) << on_server.out;
  }
  EXPECT_EQ(pg_all_rows(server.uri()), before);
}

}  // namespace
}  // namespace cuopr::refhost::testing
