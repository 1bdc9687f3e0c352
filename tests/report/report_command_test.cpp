// The period report through cuopr-host: the page of a run (liquidate --report) and of a
// committed period (report) hold the CSV's totals and every row, in a page that needs nothing
// from outside; a payroll with no loans and a period that does not exist or was never
// committed give a clear page or a clear error; rows committed and rows of a run on today's
// data are told apart; a large payroll's loans go to companion pages; the report is an output
// like --out: refused where it would clash, absent when the run fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <tuple>

#include "../liquidation/csv_rows.h"
#include "../liquidation/host_command.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

// Tests change their database, so each works on a copy and the shared one stays as built. The name
// is fixed: a second copy into the same folder would make copy_file throw.
std::string scratch_copy(const ScratchFolder& f, const std::string& from) {
  const std::string db = f.path("p.db");
  fs::copy_file(from, db);
  return db;
}

// The period is fixed at 2024-01. A test that needs another one calls run_host with its own
// arguments.
CommandResult liquidate(const std::string& db, std::vector<std::string> more) {
  std::vector<std::string> args{"liquidate", "--db", db, "--period", "2024-01"};
  args.insert(args.end(), more.begin(), more.end());
  return run_host(args);
}

// Reads what earlier commits stored in the database, so a test commits with liquidate() first
// unless it expects an error.
CommandResult report(const std::string& db, const std::string& period, const std::string& out,
                     std::vector<std::string> more = {}) {
  std::vector<std::string> args{"report", "--db", db, "--period", period, "--out", out};
  args.insert(args.end(), more.begin(), more.end());
  return run_host(args);
}

// Each concept's rows and exact total, as the page's table of totals gives them.
// Of each concept: its rows, its payable total in cents and its exact total.
using ConceptTotals = std::map<std::string, std::tuple<std::size_t, long long, double>>;

// Dropping the point gives whole cents only if the text has exactly two decimals and no thousands
// separators: 212.19 becomes 21219 and 6.00 becomes 600, but 6.0 would become 60.
long long cents_of(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
  return std::stoll(text);
}

// Reads the totals back out of the HTML. The cents come from data-value, the exact total from the
// title. A change to this markup leaves the map short or empty, and the comparison with csv_totals
// then fails.
ConceptTotals page_totals(const std::string& page) {
  ConceptTotals totals;
  const std::regex row(
      "<tr data-concept=\"([^\"]*)\"><td>.*?</td><td class=\"num\">([0-9,]+)</td><td class=\"num\" "
      "data-value=\"([^\"]+)\" title=\"exact ([^\"]+)\"");
  for (std::sregex_iterator m(page.begin(), page.end(), row), end; m != end; ++m) {
    std::string rows = (*m)[2];
    // Row counts are shown with separators, and stoul would stop at the comma: 1,234 would read as
    // 1.
    rows.erase(std::remove(rows.begin(), rows.end(), ','), rows.end());
    totals[(*m)[1]] = {std::stoul(rows), cents_of((*m)[3]), std::stod((*m)[4])};
  }
  return totals;
}

// The payable rows added up to the minor unit, and the exact amounts in row order.
ConceptTotals csv_totals(const std::vector<CsvRow>& rows) {
  ConceptTotals totals;
  for (const auto& r : rows) {
    // The first row of a concept creates its entry with zeros, and the references then add into
    // the map itself.
    auto& [n, cents, exact] = totals[r.concept_code];
    ++n;
    // Cents are added as integers, so the payable total carries no floating-point error. The exact
    // total below is a sum of doubles and depends on the order of the rows.
    cents += cents_of(r.payable);
    exact += std::stod(r.amount);
  }
  return totals;
}

// The search goes on one character after each hit, so overlapping hits would count too. The tags
// searched for here cannot overlap themselves.
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The query's text ends in a newline, at which stoul stops.
std::size_t loans_in(const std::string& db) { return std::stoul(query_text(db, "SELECT count(*) FROM MSP")); }

// Loan L-2 gets a code that would close a script element and run its own if it reached the page
// unescaped. The same run then checks totals, row count and escaping.
TEST(RunReport, HoldsTheTotalsAndEveryRowOfTheRun) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f, base_payroll_database());
  // The three tables are renamed alike, so that the loan's balances and movements still carry the
  // loan's own code.
  run_sql(db,
          "UPDATE MSP SET N_PRESTAMO = '</script><img src=x onerror=alert(1)>' WHERE N_PRESTAMO = 'L-2';"
          "UPDATE BALANCES SET N_PRESTAMO = '</script><img src=x onerror=alert(1)>' WHERE N_PRESTAMO = 'L-2';"
          "UPDATE LIB SET N_PRESTAMO = '</script><img src=x onerror=alert(1)>' WHERE N_PRESTAMO = 'L-2'");
  const CommandResult r = liquidate(db, {"--out", f.path("rows.csv"), "--report", f.path("r.html")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("report: " + f.path("r.html")), std::string::npos) << r.err;
  const std::string page = read_file(f.path("r.html"));
  const auto rows = parse_csv_rows(read_file(f.path("rows.csv")));
  // Compares whole maps: the same concepts, row counts, cents and exact totals. The doubles must
  // be equal to the last bit, so the page has to print them in full and add them in the CSV's
  // order.
  EXPECT_EQ(page_totals(page), csv_totals(rows));
  // A loan without any row still takes one line in the table. With 10 rows spread over 3 of 4
  // loans, the page has 10 + 1 = 11 lines.
  const std::size_t no_row_loans = loans_in(db) - rows_by_loan(rows).size();
  EXPECT_EQ(count_of(page, "<tr data-employee="), rows.size() + no_row_loans);
  EXPECT_NE(page.find("not committed"), std::string::npos);

  // Self-contained: nothing is fetched from anywhere, and the codes are text.
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
  // The quote after src= matters: the hostile code itself holds src=x as harmless text and would
  // otherwise be found here.
  for (const char* outside : {"http:", "https:", "src=\"", "@import", "url("})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  // The raw tag must be absent and its escaped form present; the absence alone would also hold if
  // the loan were missing.
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
  EXPECT_EQ(count_of(page, "<script"), 2u);  // the data block and the page's own script
}

// Each loan's explanation is in the page, and the loans that a rule bound are listed by it.
TEST(RunReport, ExplainsEachLoanAndListsTheRulesThatBound) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f, demo_database(300));
  // The first run commits nothing and the second writes the same rows.csv again. So r.html shows a
  // plain run and c.html the committed period, and both must explain the loans alike.
  ASSERT_EQ(liquidate(db, {"--out", f.path("rows.csv"), "--report", f.path("r.html")}).status, 0);
  ASSERT_EQ(liquidate(db, {"--commit", "--out", f.path("rows.csv")}).status, 0);
  ASSERT_EQ(report(db, "2024-01", f.path("c.html")).status, 0);
  for (const std::string name : {"r.html", "c.html"}) {
    const std::string page = read_file(f.path(name));
    EXPECT_EQ(count_of(page, "<details class=\"why\""), loans_in(db)) << name;
    // The worked example of the README: the installment is MSP:Cuota, and 6 of interest.
    const std::size_t why = page.find("data-employee=\"E00009\" data-loan=\"EDU-2023-000008\"><summary>");
    // Found by employee and loan together, up to the summary tag, so that the loan's table row
    // cannot match in its place.
    ASSERT_NE(why, std::string::npos) << name;
    // Cut at the end of this loan's own details, so that a posting of another loan cannot satisfy
    // the checks below.
    const std::string text = page.substr(why, page.find("</details>", why) - why);
    EXPECT_NE(text.find("<li>Posted: K06 212.19.</li>"), std::string::npos) << text;
    EXPECT_NE(text.find("<li>Posted: I06 6.00.</li>"), std::string::npos) << text;
    for (const std::string list : {"balance-cap", "movement-cap", "not-due", "amounts-to-look-at"}) {
      std::smatch m;
      // The number of loans stands in the heading of each list. The pattern takes it from there,
      // whatever the heading's words are.
      ASSERT_TRUE(std::regex_search(page, m,
                                    std::regex("<h3 id=\"" + list + "\">[^<]*<span class=\"muted\">\\(([0-9]+) loans")))
          << name << " " << list;
      // The demo payroll of 300 must hold at least one loan for each of the four lists; a change
      // to the demo data can break this.
      EXPECT_GT(std::stoul(m[1]), 0u) << name << " " << list;
    }
    // These words belong to the notice for loans that lack an explanation, as in the test of data
    // that no longer passes the check.
    EXPECT_EQ(page.find("has an explanation"), std::string::npos) << name;
  }
}

TEST(RunReport, OfAPayrollWithNoLoansSaysSo) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f, base_payroll_database());
  run_sql(db, "DELETE FROM MSP");
  const CommandResult r = liquidate(db, {"--out", f.path("rows.csv"), "--report", f.path("r.html")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = read_file(f.path("r.html"));
  EXPECT_NE(page.find("id=\"no-loans\""), std::string::npos);
  EXPECT_NE(page.find("No loans were liquidated: MSP holds no loans."), std::string::npos);
  // The notice replaces the table of loans; an empty table must not stand beside it.
  EXPECT_EQ(page.find("<table id=\"loans\""), std::string::npos);

  // A commit of no loans is refused, and then no report is written either.
  const CommandResult refused =
      liquidate(db, {"--commit", "--out", f.path("rows2.csv"), "--report", f.path("r2.html")});
  // Without --commit the same empty payroll ended with status 0 above. Only storing nothing as a
  // period's result needs --allow-empty.
  EXPECT_EQ(refused.status, 12) << refused.err;
  EXPECT_FALSE(fs::exists(f.path("r2.html")));
  const CommandResult asked =
      liquidate(db, {"--commit", "--allow-empty", "--out", f.path("rows2.csv"), "--report", f.path("r2.html")});
  ASSERT_EQ(asked.status, 0) << asked.err;
  // The empty commit counts as a commit: the period is now reported, where one never committed
  // gives status 2.
  const CommandResult committed = report(db, "2024-01", f.path("c.html"));
  ASSERT_EQ(committed.status, 0) << committed.err;
  EXPECT_NE(read_file(f.path("c.html")).find("id=\"no-loans\""), std::string::npos);
}

TEST(PeriodReport, APeriodThatIsNotThereOrWasNeverCommittedIsAClearError) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f, base_payroll_database());
  // Must come before the commit below, as the period exists but has no results yet.
  const CommandResult never = report(db, "2024-01", f.path("r.html"));
  EXPECT_EQ(never.status, 2);
  EXPECT_NE(never.err.find("period '2024-01' has not been committed"), std::string::npos) << never.err;
  ASSERT_EQ(liquidate(db, {"--commit", "--out", f.path("rows.csv")}).status, 0);
  // The commit above is what puts '2024-01' in the message's list of periods with results.
  const CommandResult none = report(db, "2099-13", f.path("r.html"));
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("no period '2099-13': CPR holds no such period and RESULTS no rows of it (periods with "
                          "results: '2024-01')"),
            std::string::npos)
      << none.err;
  // The period itself is committed here, so the refusal comes from the one to compare with.
  const CommandResult compared = report(db, "2024-01", f.path("r.html"), {"--compare", "2023-12"});
  EXPECT_EQ(compared.status, 2);
  EXPECT_NE(compared.err.find("no committed results of period '2023-12' to compare with"), std::string::npos)
      << compared.err;
  // All three refusals named this same path, so one check at the end covers them.
  EXPECT_FALSE(fs::exists(f.path("r.html")));
  EXPECT_EQ(report(f.path("no.db"), "2024-01", f.path("r.html")).status, 2);
}

TEST(PeriodReport, OfACommittedPeriodHoldsItsRowsAndItsCommits) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f, demo_database(300));
  ASSERT_EQ(liquidate(db, {"--commit", "--out", f.path("rows.csv"), "--report", f.path("run.html")}).status, 0);
  // The report works with three jobs and the run with the default; the totals must not depend on
  // that.
  const CommandResult r = report(db, "2024-01", f.path("c.html"), {"--jobs", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = read_file(f.path("c.html"));
  const auto rows = parse_csv_rows(read_file(f.path("rows.csv")));
  EXPECT_EQ(page_totals(page), csv_totals(rows));
  // The run's page and the report read back from the database must agree, exact doubles included,
  // so storing the rows may lose no digit.
  EXPECT_EQ(page_totals(page), page_totals(read_file(f.path("run.html"))));
  EXPECT_EQ(count_of(page, "<tr data-employee="), rows.size() + loans_in(db) - rows_by_loan(rows).size());
  EXPECT_NE(page.find("<h3>Commits of this period</h3>"), std::string::npos);
  EXPECT_NE(page.find("committed by run 1"), std::string::npos);
  // Run again on the data as committed, the module gives the same rows.
  EXPECT_EQ(page.find("id=\"differs\""), std::string::npos);
  EXPECT_EQ(page.find("id=\"not-in-msp\""), std::string::npos);
}

TEST(PeriodReport, TellsCommittedRowsFromThoseOfTodaysData) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f, base_payroll_database());
  ASSERT_EQ(liquidate(db, {"--commit", "--out", f.path("rows.csv")}).status, 0);
  // Kept from before the data changes, as the measure of what was committed.
  const std::string committed = read_file(f.path("rows.csv"));
  // After the commit: a loan's installment changes, another loan is gone from MSP.
  run_sql(db, "UPDATE MSP SET Cuota = 260 WHERE N_PRESTAMO = 'L-1'; DELETE FROM MSP WHERE N_PRESTAMO = 'L-3'");
  const CommandResult r = report(db, "2024-01", f.path("c.html"));
  ASSERT_EQ(r.status, 0) << r.err;
  // Only L-1 counts as giving other rows. L-3 is gone from MSP and so cannot be run again; it has
  // its own list below.
  EXPECT_NE(r.err.find("1 loans give other rows on today's data"), std::string::npos) << r.err;
  const std::string page = read_file(f.path("c.html"));
  EXPECT_EQ(page_totals(page), csv_totals(parse_csv_rows(committed)));  // the committed rows, still
  const std::size_t differs = page.find("id=\"differs\"");
  ASSERT_NE(differs, std::string::npos);
  // The search starts at the section's id, since L-1 may also stand earlier in the page.
  EXPECT_NE(page.find("L-1", differs), std::string::npos);
  // 260 is the installment set after the commit, so the section shows today's amount while the
  // totals keep the committed one.
  EXPECT_NE(page.find("run now: <span class=\"code\">K01</span> 260.00", differs), std::string::npos);
  const std::size_t gone = page.find("id=\"not-in-msp\"");
  ASSERT_NE(gone, std::string::npos);
  EXPECT_NE(page.find("L-3", gone), std::string::npos);
}

// Data that no longer passes the check: the committed rows are reported, unexplained, and the
// page and the message say why.
TEST(PeriodReport, OfDataThatNoLongerPassesTheCheckShowsTheCommittedRows) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f, base_payroll_database());
  ASSERT_EQ(liquidate(db, {"--commit", "--out", f.path("rows.csv")}).status, 0);
  // February has no 30th day, so the row fails the check of the data and the loans cannot be run
  // again.
  run_sql(db, "UPDATE MSP SET F_Ult_Int = '2023-02-30' WHERE N_PRESTAMO = 'L-2'");
  const CommandResult r = report(db, "2024-01", f.path("c.html"));
  // Still a success: the committed rows do not depend on today's data. The fault is told in the
  // message and on the page.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("today's data does not pass the check (1 fault; the first: MSP (EMPLEADO 'E01', N_PRESTAMO "
                       "'L-2') F_Ult_Int = '2023-02-30': no valid date)"),
            std::string::npos)
      << r.err;
  const std::string page = read_file(f.path("c.html"));
  EXPECT_EQ(page_totals(page), csv_totals(parse_csv_rows(read_file(f.path("rows.csv")))));
  EXPECT_NE(page.find("Today's data does not pass the check"), std::string::npos);
  EXPECT_NE(page.find("No loan has an explanation: they were not run again"), std::string::npos);
  EXPECT_EQ(page.find("<details class=\"why\""), std::string::npos);
}

TEST(PeriodReport, ComparesTheTotalsOfTwoPeriods) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f, base_payroll_database());
  ASSERT_EQ(liquidate(db, {"--commit"}).status, 0);
  // Adds the second period and doubles each installment between the two commits, so that the
  // totals differ by a known factor.
  run_sql(db,
          "INSERT INTO CPR VALUES ('2024-02', 'MEN', '2024-02-01', '2024-02-29'); UPDATE MSP SET Cuota = Cuota * 2");
  // Called directly, because liquidate() is fixed to 2024-01.
  ASSERT_EQ(run_host({"liquidate", "--db", db, "--period", "2024-02", "--commit"}).status, 0);
  const CommandResult r = report(db, "2024-02", f.path("c.html"), {"--compare", "2024-01"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = read_file(f.path("c.html"));
  EXPECT_NE(page.find("<th class=\"num\">Period <span class=\"code\">2024-01</span></th><th class=\"num\">Difference"),
            std::string::npos);
  // K02 is MSP:Cuota itself ("MSP:BaseDev" "S"): twice as much, the difference once.
  const std::regex k02(
      "<tr data-concept=\"K02\">.*?data-value=\"([^\"]+)\".*?data-value=\"([^\"]+)\".*?"
      "data-value=\"([^\"]+)\".*?data-value=\"([^\"]+)\"");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(page, m, k02));
  // The payable total, the exact total, the other period's total, the difference.
  EXPECT_EQ(std::stod(m[1]), std::stod(m[2]));
  // If K02 came to 100 in January it is 200 in February, with a difference of 100. Doubling is
  // exact in binary, so the doubles can be compared for equality.
  EXPECT_EQ(std::stod(m[2]), 2 * std::stod(m[3]));
  EXPECT_EQ(std::stod(m[4]), std::stod(m[3]));
  EXPECT_NE(page.find("\"compared\":{\"period\":\"2024-01\""), std::string::npos);
}

TEST(PeriodReport, RowsThatNoCommitStoresAreBadData) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f, base_payroll_database());
  ASSERT_EQ(liquidate(db, {"--commit"}).status, 0);
  // Damages one stored row after a valid commit, leaving the rest of the period readable.
  run_sql(db, "UPDATE RESULTS SET Valor = 'much' WHERE N_PRESTAMO = 'L-2' AND SEQ = 1");
  const CommandResult r = report(db, "2024-01", f.path("c.html"));
  // Status 1 marks bad data, unlike the 2 for a period that is absent. One unreadable row fails
  // the whole report, and no page is left with the remaining rows.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad data: RESULTS (PERIODO '2024-01', EMPLEADO 'E01', N_PRESTAMO 'L-2', SEQ 1) Valor = "
                       "'much': no number"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(f.path("c.html")));
}

TEST(Report, IsAnOutputLikeTheRows) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f, base_payroll_database());
  // The file's bytes before any command; each refusal below must leave them unchanged.
  const std::string bytes = read_file(db);
  // In turn: the report over the database, the report over the rows, and the rows over a name that
  // the report's companion pages would take.
  const std::vector<std::pair<std::vector<std::string>, std::string>> clashes = {
      {{"--report", db}, "--report " + db + " is the database " + db},
      {{"--out", f.path("r.html"), "--report", f.path("r.html")}, "are the same file"},
      {{"--out", f.path("r.loans-0001.html"), "--report", f.path("r.html")},
       "--out " + f.path("r.loans-0001.html") + " has the name of a companion page of --report " + f.path("r.html")},
  };
  for (const auto& [args, message] : clashes) {
    std::vector<std::string> more = args;
    // With --commit, a clash noticed too late would already have changed the database, and the
    // comparison of bytes would show it.
    more.push_back("--commit");
    const CommandResult r = liquidate(db, more);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(read_file(db), bytes);
  }
  // The name given to --report is harmless here; its first companion page leads to the database
  // through the link. Comparing names alone would miss that.
  fs::create_symlink(db, f.path("r.loans-0001.html"));
  const CommandResult linked = liquidate(db, {"--report", f.path("r.html")});
  EXPECT_EQ(linked.status, 2);
  EXPECT_NE(linked.err.find("the report's companion page " + f.path("r.loans-0001.html") + " is the database"),
            std::string::npos)
      << linked.err;
  // The report command must refuse its database as --out just as the run does.
  const CommandResult of_committed = report(db, "2024-01", db);
  EXPECT_EQ(of_committed.status, 2) << of_committed.err;
  EXPECT_EQ(read_file(db), bytes);

  // A report that cannot be written fails the run before its commit.
  const CommandResult failed = liquidate(db, {"--commit", "--report", f.path("no/such/folder/r.html")});
  EXPECT_EQ(failed.status, 5) << failed.err;
  // Nothing was committed earlier in this test, so a count of zero shows that the failed run
  // stored no rows.
  EXPECT_EQ(query_text(db, "SELECT count(*) FROM RESULTS"), "0\n");
}

TEST(Report, OfALargePayrollPutsItsLoansOnCompanionPages) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f, demo_database(6000));
  const std::size_t loans = loans_in(db);
  // Guards the premise: with fewer loans the table might stay on the main page, and the checks
  // below would fail for the wrong reason.
  ASSERT_GT(loans, 5000u);
  ASSERT_EQ(liquidate(db, {"--commit", "--out", f.path("rows.csv"), "--report", f.path("big.html")}).status, 0);
  const CommandResult r = report(db, "2024-01", f.path("c.html"), {"--jobs", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The main page is not among the two that the message counts.
  EXPECT_NE(r.err.find("(on 2 companion pages beside it)"), std::string::npos) << r.err;
  const auto rows = parse_csv_rows(read_file(f.path("rows.csv")));
  for (const std::string stem : {"big", "c"}) {
    const std::string page = read_file(f.path(stem + ".html"));
    EXPECT_EQ(page_totals(page), csv_totals(rows)) << stem;
    // The main page lists the companion pages in place of the loans, but keeps the totals of the
    // whole payroll.
    EXPECT_EQ(page.find("<table id=\"loans\""), std::string::npos) << stem;
    EXPECT_NE(page.find("<table id=\"pages\""), std::string::npos) << stem;
    std::size_t table_rows = 0;
    for (const std::string number : {"0001", "0002"}) {
      const std::string name = stem + ".loans-" + number + ".html";
      // The link is a bare file name, so the pages work from any folder as long as they stay
      // together.
      EXPECT_NE(page.find("href=\"" + name + "\""), std::string::npos) << name;
      const std::string companion = read_file(f.path(name));
      EXPECT_NE(companion.find("<a href=\"" + stem + ".html\">Back to the report</a>"), std::string::npos) << name;
      EXPECT_NE(companion.find("default-src 'none'"), std::string::npos) << name;
      table_rows += count_of(companion, "<tr data-employee=");
    }
    // Rows are added up over both companions: a loan lost or repeated where the pages split would
    // change the sum.
    EXPECT_EQ(table_rows, rows.size() + loans - rows_by_loan(rows).size()) << stem;
    EXPECT_FALSE(fs::exists(f.path(stem + ".loans-0003.html")));
  }
  // After successful runs no file with a temporary name may be left beside the finished pages.
  for (const auto& entry : fs::directory_iterator(f.path("")))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace cuopr::refhost::testing
