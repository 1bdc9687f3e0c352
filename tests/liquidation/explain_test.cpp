// cuopr-host explain and liquidate --explain on real databases: the rows an explanation shows
// are those that liquidate posts, byte for byte; explain gives the same object as the run;
// the run's explanations are the same with workers; the loan's data is checked first and the
// stop prompt answered as liquidate answers it.
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

// The text after the last line break counts as a line only if it isn't empty, so "a\nb\n" and
// "a\nb" both give two lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// liquidate --format json's row objects, each as written, by employee and loan.
std::map<std::pair<std::string, std::string>, std::vector<std::string>> rows_by_loan(const std::string& json_rows) {
  // Relies on the layout of the JSON output: brackets on lines of their own and one row object per
  // line. The text is kept as written, not dumped again from the parsed object, because the tests
  // compare its bytes, number format included.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> rows;
  for (std::string line : lines_of(json_rows)) {
    if (line == "[" || line == "]") continue;
    // The comma separates array elements and isn't part of the object; the last row has none.
    if (line.back() == ',') line.pop_back();
    const auto row = nlohmann::json::parse(line);
    rows[{row["employee"], row["loan"]}].push_back(line);
  }
  return rows;
}

TEST(LiquidateExplain, ShowsTheRowsThatLiquidatePostsAlsoWithWorkers) {
  const ScratchFolder f;
  const std::string db = demo_database(300);
  const CommandResult one = run_host({"liquidate", "--db", db, "--period", "2024-01", "--format", "json", "--out",
                                      f.path("rows.json"), "--explain", f.path("one.jsonl")});
  ASSERT_EQ(one.status, 0) << one.err;
  // Four workers must still write the explanations in the same order as one. Only that file is
  // compared, so the rows go to /dev/null.
  const CommandResult four = run_host({"liquidate", "--db", db, "--period", "2024-01", "--jobs", "4", "--explain",
                                       f.path("four.jsonl"), "--out", "/dev/null"});
  ASSERT_EQ(four.status, 0) << four.err;
  const std::string explanations = read_file(f.path("one.jsonl"));
  EXPECT_EQ(read_file(f.path("four.jsonl")), explanations);

  auto posted = rows_by_loan(read_file(f.path("rows.json")));
  const auto loans = lines_of(explanations);
  // One explanation for each loan in MSP, also for loans that get no rows.
  EXPECT_EQ(loans.size(), std::stoul(query_text(db, "SELECT count(*) FROM MSP")));
  std::size_t rows = 0;
  for (const auto& line : loans) {
    const auto e = nlohmann::json::parse(line);
    // Rebuilds the array as it must stand in the explanation: with rows A and B it is
    // "rows":[A,B], without blanks. A loan without rows isn't in posted, so the lookup adds an
    // empty list and the text becomes "rows":[].
    std::string wanted = "\"rows\":[";
    const auto& loan_rows = posted[{e["employee"], e["loan"]}];
    for (std::size_t i = 0; i < loan_rows.size(); ++i) wanted += (i == 0 ? "" : ",") + loan_rows[i];
    wanted += "]";
    EXPECT_NE(line.find(wanted), std::string::npos) << "rows of " << e["loan"] << " differ from " << wanted;
    rows += loan_rows.size();
    EXPECT_FALSE(e["notes"].empty());
    EXPECT_EQ(e["period"], "2024-01");
  }
  // More rows than loans, so the comparison above can't pass on empty arrays alone.
  EXPECT_GT(rows, loans.size());
}

TEST(Explain, GivesForEachLoanTheObjectOfTheRun) {
  const ScratchFolder f;
  const std::string db = demo_database(300);
  ASSERT_EQ(
      run_host({"liquidate", "--db", db, "--period", "2024-01", "--out", "/dev/null", "--explain", f.path("run.jsonl")})
          .status,
      0);
  // Lines stay in the order of the run, so explain must also list an employee's loans in that
  // order.
  std::map<std::string, std::vector<std::string>> of_employee;
  for (const auto& line : lines_of(read_file(f.path("run.jsonl"))))
    of_employee[nlohmann::json::parse(line)["employee"]].push_back(line);
  for (const std::string employee : {"E00005", "E00010", "E00042", "E00123"}) {
    const CommandResult r =
        run_host({"explain", "--db", db, "--period", "2024-01", "--employee", employee, "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(r.out), of_employee[employee]) << employee;
    // The last loan of the employee is asked for by number, and the answer must be its one line
    // and nothing more.
    const std::string loan = nlohmann::json::parse(of_employee[employee].back())["loan"];
    const CommandResult one = run_host(
        {"explain", "--db", db, "--period", "2024-01", "--employee", employee, "--loan", loan, "--format", "json"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, of_employee[employee].back() + "\n");
  }
}

TEST(Explain, SaysWhichCapBoundInWords) {
  const std::string db = demo_database(1000);
  const CommandResult r =
      run_host({"explain", "--db", db, "--period", "2024-01", "--employee", "E00010", "--loan", "CON-2022-000010"});
  ASSERT_EQ(r.status, 0) << r.err;
  // rfind with position 0 looks only at the start, so a result of 0 means that the text begins
  // with these two lines.
  EXPECT_EQ(r.out.rfind("Loan CON-2022-000010 of employee E00010, class \"A\", period 2024-01 (2024-01-01 to "
                        "2024-01-31)\nCapital (K05, Purchase on credit installment)\n",
                        0),
            0u)
      << r.out;
  // The cap is checked twice, in the sentence that names the balance as the limit and in the
  // posted row below, so the words and the amount can't drift apart.
  EXPECT_NE(r.out.find("  Limited by the balance of 189.28 left on the loan (O_SLDMSP of K05): the installment is "
                       "189.28.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Rows posted: K05 189.28.\n"), std::string::npos) << r.out;
}

// Money as it is paid, the exact amount beside where the two differ, and what needs a look.
TEST(Explain, ShowsPayableAmountsAndWhatNeedsALook) {
  const std::string db = demo_database(1000);
  const CommandResult fraction =
      run_host({"explain", "--db", db, "--period", "2024-01", "--employee", "E00005", "--loan", "CON-2022-000004"});
  ASSERT_EQ(fraction.status, 0) << fraction.err;
  // 329.19000000000005 is the double the calculation leaves, and 329.19 is what is paid. The exact
  // figure appears only because the two differ, both at the concept and in the summary of rows.
  EXPECT_NE(fraction.out.find("Posted: K05 329.19 (exact 329.19000000000005)."), std::string::npos) << fraction.out;
  EXPECT_NE(fraction.out.find("Rows posted: K05 329.19 (exact 329.19000000000005).\n"), std::string::npos)
      << fraction.out;

  const CommandResult over =
      run_host({"explain", "--db", db, "--period", "2024-01", "--employee", "E00004", "--loan", "ANT-2021-000002"});
  ASSERT_EQ(over.status, 0) << over.err;
  // 222.00 - 25.18 = 196.82: the installment is still posted in full, as the row checked below
  // shows, and the excess is only pointed out.
  EXPECT_NE(over.out.find("Needs a look\n  The capital installment 222.00 is above the balance 25.18 by 196.82.\n"),
            std::string::npos)
      << over.out;
  const CommandResult json = run_host({"explain", "--db", db, "--period", "2024-01", "--employee", "E00004", "--loan",
                                       "ANT-2021-000002", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto e = nlohmann::json::parse(json.out);
  // In the JSON the amount is a number and payable is a text with fixed decimals, so the
  // comparison has to use both types.
  EXPECT_EQ(e["rows"][0]["amount"], 222.0);
  EXPECT_EQ(e["rows"][0]["payable"], "222.00");
  ASSERT_EQ(e["look"].size(), 1u);
}

TEST(Explain, ChecksTheLoansDataFirst) {
  const ScratchFolder f;
  const std::string db = f.path("p.db");
  write_file(db, read_file(base_payroll_database()));
  // February 2023 has 28 days, so this text has the form of a date but names none. Only L-2 is
  // changed; L-1 of the same employee stays good.
  run_sql(db, "UPDATE MSP SET F_Ult_Int = '2023-02-30' WHERE N_PRESTAMO = 'L-2'");
  const CommandResult bad =
      run_host({"explain", "--db", db, "--period", "2024-01", "--employee", "E01", "--loan", "L-2"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("cuopr-host explain: bad data: MSP (EMPLEADO 'E01', N_PRESTAMO 'L-2') F_Ult_Int"),
            std::string::npos)
      << bad.err;
  // Nothing of an explanation may come out before the check has failed.
  EXPECT_EQ(bad.out, "");
  // The other loan of the employee reads nothing of the bad row.
  const CommandResult good =
      run_host({"explain", "--db", db, "--period", "2024-01", "--employee", "E01", "--loan", "L-1"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out.rfind("Loan L-1 of employee E01", 0), 0u) << good.out;
  // Every loan of the employee: the bad one bars the explanation.
  EXPECT_EQ(run_host({"explain", "--db", db, "--period", "2024-01", "--employee", "E01"}).status, 1);

  const CommandResult none =
      run_host({"explain", "--db", db, "--period", "2024-01", "--employee", "E01", "--loan", "L-9"});
  // Status 2 stands for a request that can't be met, such as an unknown loan or a missing
  // database, and 1 for bad data in a loan that was found.
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("no loan N_PRESTAMO 'L-9' of EMPLEADO 'E01' in MSP"), std::string::npos) << none.err;
  EXPECT_EQ(run_host({"explain", "--db", f.path("missing.db"), "--period", "2024-01", "--employee", "E01"}).status, 2);
}

TEST(Explain, AnswersTheStopPromptAsLiquidateDoes) {
  const ScratchFolder f;
  const std::string db = f.path("p.db");
  write_file(db, read_file(base_payroll_database()));
  // Without the table, the statement that reads the movements fails while the loan's own data is
  // still good, so the run gets as far as the stop prompt.
  run_sql(db, "DROP TABLE LIB");
  const std::vector<std::string> loan = {"explain",    "--db", db,       "--period", "2024-01",
                                         "--employee", "E01",  "--loan", "L-1"};
  // With no answer given on the command line the run ends at the prompt, with status 4 and no
  // explanation.
  const CommandResult ended = run_host(loan);
  EXPECT_EQ(ended.status, 4) << ended.err;
  EXPECT_EQ(ended.out, "");
  std::vector<std::string> go_on = loan;
  // The same request with the prompt answered: the run goes on to status 0, and the explanation
  // has to tell both the failed statement and the choice made.
  go_on.insert(go_on.end(), {"--on-sql-error", "go-on"});
  const CommandResult r = run_host(go_on);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  The statement on LIB failed: no such table: LIB"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  The user went on: the statement is on the clipboard, and the movements read count.\n"),
            std::string::npos)
      << r.out;
}

TEST(LiquidateExplain, IsAnOutputThatMayNotBeTheDatabase) {
  const ScratchFolder f;
  const std::string db = f.path("p.db");
  write_file(db, read_file(base_payroll_database()));
  const std::string bytes = read_file(db);
  // The explanations would be written over the payroll itself. The run has to be refused before
  // the file is opened for writing, which the comparison of its bytes shows.
  const CommandResult r = run_host({"liquidate", "--db", db, "--period", "2024-01", "--explain", db});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--explain"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(db), bytes);
}

}  // namespace
}  // namespace cuopr::refhost::testing
