// The close of a committed period and its reopen, through cuopr-host on the demo payroll: the
// month's walk, the ledger's sums, the values put back byte for byte, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

// Runs the host as a command on scratch copies of demo payrolls and judges it by exit status,
// messages and what SQL reads back. The tests of closes and of the run history follow one order:
// liquidate with --commit, then close, then reopen or revert, because a close needs a committed
// run and a revert needs a period that is not closed. Text snapshots taken before and after a
// command show whether it changed the data or left it alone. The test of open commits nothing and
// builds a chain of periods in CPR instead.
const std::string kModule = CUOPR_MODULE_PATH;

// Every table's content but the records of the closes, row by row in rowid order.
std::string every_table(const std::string& db) {
  // Two databases compare equal here when their tables, rowids and quoted values agree. The
  // skipped PERIOD_CLOSE tables keep a trace of a close even after its reopen, so with them no
  // reopen could match the snapshot taken before the close.
  std::string out;
  const std::string tables = query_text(
      db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'PERIOD_CLOSE%' ORDER BY name");
  std::size_t start = 0;
  while (start < tables.size()) {
    const std::size_t end = tables.find('\n', start);
    // When the last name has no newline after it, end is npos and the huge count is cut by substr
    // to what is left; the next line then moves start to the end, which stops the loop.
    const std::string table = tables.substr(start, end - start);
    start = end == std::string::npos ? tables.size() : end + 1;
    if (table.empty()) continue;
    // quote() of every column: each value's type and bits, as text.
    std::string columns = query_text(db,
                                     "SELECT group_concat('quote(' || name || ')', ' || ''|'' || ') FROM "
                                     "pragma_table_info('" +
                                         table + "')");
    if (!columns.empty() && columns.back() == '\n') columns.pop_back();
    // For a table with columns A and B the query reads rowid || '|' || quote(A) || '|' ||
    // quote(B). quote() turns a NULL into the text NULL; without it a single NULL would make the
    // whole joined row NULL and hide the other values.
    out += "== " + table + "\n" +
           query_text(db, "SELECT rowid || '|' || " + columns + " FROM " + table + " ORDER BY rowid");
  }
  return out;
}

// The tests write to the copy, never to the file that demo_database names. copy_file fails when
// its target exists, so a folder takes one such database.
std::string fresh_demo(const ScratchFolder& folder, std::size_t employees) {
  const std::string db = folder.path("payroll.db");
  std::filesystem::copy_file(demo_database(employees), db);
  return db;
}

// Adds the module that liquidate and close compute with. Commands such as open, import, copy, runs
// and revert go straight to run_host in these tests.
CommandResult host(const std::vector<std::string>& arguments) {
  std::vector<std::string> a = arguments;
  a.push_back("--module");
  a.push_back(kModule);
  return run_host(a);
}

// The balances in minor units, and what the close takes off them: the payable capital and the
// counted movements of the period.
long long scalar(const std::string& db, const std::string& sql) { return std::stoll(query_text(db, sql)); }

// Each balance is rounded to whole minor units before the sum, so that binary fractions cannot add
// up: 976.12 counts as exactly 97612.
const char* const kBalanceSum = "SELECT CAST(round(sum(round(Saldo * 100))) AS INTEGER) FROM BALANCES";
// Counts a row when its concept is the CPTO_K of its loan's CMP, which leaves interest out. For
// EDU-2023-000008 in January the 21219 of K06 counts and the 600 of I06 does not, in line with a
// balance that falls by 212.19 and the movement alone. Payable is in minor units already and needs
// no rounding.
std::string capital_sum(const std::string& period) {
  return "SELECT coalesce(sum(r.Payable), 0) FROM RESULTS r JOIN MSP m ON m.EMPLEADO = r.EMPLEADO AND m.N_PRESTAMO = "
         "r.N_PRESTAMO JOIN CMP c ON c.CMP = m.CMP WHERE r.PERIODO = '" +
         period + "' AND r.CONCEPTO = rtrim(c.CPTO_K)";
}
// A movement counts with Valor less Abono when its Marca is not blank, its Valor is above zero and
// its loan has a capital concept. The query names no period, so it must be read just before the
// close whose effect it is to predict.
const char* const kMovementSum =
    "SELECT coalesce(CAST(sum(round(l.Valor * 100) - round(l.Abono * 100)) AS INTEGER), 0) FROM LIB l JOIN MSP m ON "
    "m.EMPLEADO = l.EMPLEADO AND m.N_PRESTAMO = l.N_PRESTAMO JOIN CMP c ON c.CMP = m.CMP WHERE rtrim(c.CPTO_K) <> '' "
    "AND rtrim(l.Marca) <> '' AND l.Valor > 0";

// What two named loans of the demo hold after each month's commit and close: their rows
// (concept=payable), their F_Ult_Int and their balance.
std::string named_loans(const std::string& db, const std::string& period) {
  // Gives one line a loan, with EDU before VIV by the ORDER BY: number, date, balance, then the
  // period's rows joined by commas, as in K06=21219,I06=600. The balance is in major units and the
  // payables are in minor units.
  return query_text(db,
                    "SELECT m.N_PRESTAMO, m.F_Ult_Int, quote(b.Saldo), (SELECT group_concat(CONCEPTO || '=' || "
                    "Payable) FROM RESULTS r WHERE r.PERIODO = '" +
                        period +
                        "' AND r.EMPLEADO = m.EMPLEADO AND r.N_PRESTAMO = m.N_PRESTAMO) FROM MSP m JOIN BALANCES b "
                        "ON b.EMPLEADO = m.EMPLEADO AND b.N_PRESTAMO = m.N_PRESTAMO WHERE m.N_PRESTAMO IN "
                        "('VIV-2023-000006', 'EDU-2023-000008') ORDER BY m.N_PRESTAMO");
}

struct Month {
  std::string period, first, last;
  std::string committed;  // the named loans after the commit
  std::string closed;     // and after the close
};

// Each month builds on the close before it, so the months cannot be reordered. For VIV-2023-000006
// the balance goes 79344.00 - 889.89 = 78454.11, then - 895.89 = 77558.22, then - 864.89 =
// 76693.33. The close sets the date to the 30th in the two months of 31 days, and to the 29th in
// February.
TEST(PeriodClose, TheMonthsWalkMovesDatesBalancesAndMovementsOn) {
  // January's elapsed-days interest of VIV-2023-000006 is 543; February's is charged from the
  // moved date (537), not from December's again (1087). EDU-2023-000008's January movement of
  // 395.69 is taken off its balance once: 1584 - 212.19 - 395.69 = 976.12.
  const Month months[] = {
      {"2024-01", "2024-01-01", "2024-01-31",
       "EDU-2023-000008|2023-12-31|1584.0|K06=21219,I06=600\nVIV-2023-000006|2023-12-31|79344.0|K02=88989,I02=54300\n",
       "EDU-2023-000008|2024-01-30|976.12|K06=21219,I06=600\nVIV-2023-000006|2024-01-30|78454.11|K02=88989,I02="
       "54300\n"},
      {"2024-02", "2024-02-01", "2024-02-29",
       "EDU-2023-000008|2024-01-30|976.12|K06=21219,I06=400\nVIV-2023-000006|2024-01-30|78454.11|K02=89589,I02=53700\n",
       "EDU-2023-000008|2024-02-29|763.93|K06=21219,I06=400\nVIV-2023-000006|2024-02-29|77558.22|K02=89589,I02="
       "53700\n"},
      {"2024-03", "2024-03-01", "2024-03-31",
       "EDU-2023-000008|2024-02-29|763.93|K06=21219,I06=300\nVIV-2023-000006|2024-02-29|77558.22|K02=86489,I02=56800\n",
       "EDU-2023-000008|2024-03-30|551.74|K06=21219,I06=300\nVIV-2023-000006|2024-03-30|76693.33|K02=86489,I02="
       "56800\n"},
  };
  std::string after_one_job;
  // One worker must come first: its pass fills after_one_job, which the pass with eight is
  // compared to. Both start from a fresh copy of the same demo, so equal rowids stand for equal
  // rows.
  for (const std::string jobs : {"1", "8"}) {
    SCOPED_TRACE("--jobs " + jobs);
    const ScratchFolder folder;
    const std::string db = fresh_demo(folder, 40);
    std::string previous;
    for (const Month& m : months) {
      SCOPED_TRACE(m.period);
      // The demo holds January already; a later month has to be opened after the one just closed,
      // and takes its type and dates from it.
      if (m.period != "2024-01") {
        const CommandResult opened = run_host({"open", "--db", db, "--period", m.period, "--after", previous});
        ASSERT_EQ(opened.status, 0) << opened.err;
        EXPECT_EQ(query_text(db, "SELECT TNM, F_Ini, F_Fin FROM CPR WHERE PERIODO = '" + m.period + "'"),
                  "MEN|" + m.first + "|" + m.last + "\n");
      }
      previous = m.period;
      const CommandResult committed = host({"liquidate", "--db", db, "--period", m.period, "--commit", "--jobs", jobs,
                                            "--out", folder.path(m.period + ".csv")});
      ASSERT_EQ(committed.status, 0) << committed.err;
      // For these two loans the commit stores rows but leaves date and balance alone: in January
      // they still show 2023-12-31 and 1584.0. The move belongs to the close.
      EXPECT_EQ(named_loans(db, m.period), m.committed);
      // The three sums are read between commit and close: the payable rows exist only after the
      // commit, and the close changes the balances and the movements.
      const long long before = scalar(db, kBalanceSum);
      const long long capital = scalar(db, capital_sum(m.period));
      const long long moved = scalar(db, kMovementSum);
      // Without a movement in January the subtraction below would hold even if the close ignored
      // movements.
      if (m.period == "2024-01") {
        EXPECT_GT(moved, 0);
      }
      const CommandResult closed = host({"close", "--db", db, "--period", m.period, "--jobs", jobs});
      ASSERT_EQ(closed.status, 0) << closed.err;
      // The sum of the balances after the close: before, less the payable capital and the
      // counted movements, to the minor unit; the movements count no more.
      EXPECT_EQ(scalar(db, kBalanceSum), before - capital - moved);
      EXPECT_EQ(scalar(db, kMovementSum), 0);
      EXPECT_EQ(named_loans(db, m.period), m.closed);
    }
    // The same ledger and rows whatever the number of workers.
    const std::string ledger =
        query_text(db, "SELECT quote(F_Ult_Int), quote(Per_I) FROM MSP ORDER BY rowid") +
        query_text(db, "SELECT quote(Saldo) FROM BALANCES ORDER BY rowid") +
        query_text(db, "SELECT quote(Marca) FROM LIB ORDER BY rowid") +
        query_text(db,
                   "SELECT PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, quote(Valor), Payable FROM RESULTS ORDER BY "
                   "rowid");
    // The text compared covers the dates and days of the loans, the balances, the marks and the
    // rows of the three months together.
    if (jobs == "1")
      after_one_job = ledger;
    else
      EXPECT_EQ(ledger, after_one_job);
  }
}

TEST(PeriodClose, ReopenPutsBackEveryValueByteForByte) {
  const ScratchFolder folder;
  const std::string db = fresh_demo(folder, 40);
  ASSERT_EQ(host({"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out", folder.path("r.csv")}).status,
            0);
  // Taken after the commit, so a reopen must lead back to the committed state, with the rows of
  // RESULTS still there, and not to the untouched demo.
  const std::string before = every_table(db);
  // A dry run lists on standard output the values that a close would write, and the snapshot shows
  // that it writes none of them.
  const CommandResult dry = host({"close", "--db", db, "--period", "2024-01", "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("BALANCES.Saldo of EMPLEADO"), std::string::npos) << dry.out;
  EXPECT_EQ(every_table(db), before);

  ASSERT_EQ(host({"close", "--db", db, "--period", "2024-01"}).status, 0);
  // Makes the check after the reopen mean something: had the close changed nothing, the equality
  // there would hold without any undoing.
  EXPECT_NE(every_table(db), before);
  EXPECT_EQ(query_text(db, "SELECT count(*) FROM PERIOD_CLOSES WHERE Reopened_At IS NULL"), "1\n");
  const CommandResult reopened = host({"reopen", "--db", db, "--period", "2024-01"});
  ASSERT_EQ(reopened.status, 0) << reopened.err;
  EXPECT_EQ(every_table(db), before);
  // Closed again after the reopen, and reopened again.
  ASSERT_EQ(host({"close", "--db", db, "--period", "2024-01"}).status, 0);
  ASSERT_EQ(host({"reopen", "--db", db, "--period", "2024-01"}).status, 0);
  EXPECT_EQ(every_table(db), before);
}

// The same commit is given three times: it passes on the open period, is refused with 13 once the
// period is closed, and passes again after the reopen.
TEST(PeriodClose, AClosedPeriodIsNotCommittedUntilReopened) {
  const ScratchFolder folder;
  const std::string db = fresh_demo(folder, 10);
  const std::vector<std::string> commit = {"liquidate", "--db",     db,      "--period",
                                           "2024-01",   "--commit", "--out", folder.path("r.csv")};
  ASSERT_EQ(host(commit).status, 0);
  ASSERT_EQ(host({"close", "--db", db, "--period", "2024-01"}).status, 0);
  // Compared again after the whole series of refusals below, so that none of them may leave a
  // partial change behind.
  const std::string closed = every_table(db);
  const CommandResult again = host(commit);
  EXPECT_EQ(again.status, 13) << again.err;
  EXPECT_NE(again.err.find("cuopr-host reopen"), std::string::npos) << again.err;
  EXPECT_EQ(every_table(db), closed);
  EXPECT_EQ(host({"close", "--db", db, "--period", "2024-01"}).status, 13);
  // No import adds, replaces or takes out rows of a closed period; a copy, which keeps no
  // records of the closes, refuses a closed period, which would be open in it.
  write_file(folder.path("rows.csv"), "PERIODO,EMPLEADO,N_PRESTAMO,SEQ,CONCEPTO,Valor\n2024-01,E00001,X,1,K01,1\n");
  // Without a mode the test asks just for a failure, whatever its status; with --append or
  // --replace it must be 13 and the message must name the period.
  EXPECT_NE(run_host({"import", "--db", db, "--table", "RESULTS", folder.path("rows.csv")}).status, 0);
  for (const char* mode : {"--append", "--replace"}) {
    const CommandResult into = run_host({"import", "--db", db, mode, "--table", "RESULTS", folder.path("rows.csv")});
    EXPECT_EQ(into.status, 13) << mode << ": " << into.err;
    EXPECT_NE(into.err.find("PERIODO '2024-01' is closed"), std::string::npos) << into.err;
  }
  // The file holds no row of the closed period, so a check of the incoming rows alone would let
  // this replace through.
  write_file(folder.path("other.csv"), "PERIODO,EMPLEADO,N_PRESTAMO,SEQ,CONCEPTO,Valor\n2023-12,E00001,X,1,K01,1\n");
  const CommandResult replacing =
      run_host({"import", "--db", db, "--replace", "--table", "RESULTS", folder.path("other.csv")});
  EXPECT_EQ(replacing.status, 13) << replacing.err;  // it would take out the closed period's rows
  const CommandResult copied = run_host({"copy", "--from", db, "--to", folder.path("copy.db")});
  // A refused copy ends with 1, not with the 13 of the commands that would change the closed
  // period itself, and leaves no target file.
  EXPECT_EQ(copied.status, 1) << copied.err;
  EXPECT_NE(copied.err.find("PERIODO '2024-01' of " + db + " is closed"), std::string::npos) << copied.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path("copy.db")));
  EXPECT_EQ(every_table(db), closed);
  ASSERT_EQ(host({"reopen", "--db", db, "--period", "2024-01"}).status, 0);
  EXPECT_EQ(host(commit).status, 0);
}

// Each kind of refusal has its own status: 2 when there is no committed run to close or no close
// to undo, 11 when the data no longer gives the committed rows, 8 when a value was changed after
// the close.
TEST(PeriodClose, RefusesWhatCannotBeClosedOrUndone) {
  const ScratchFolder folder;
  const std::string db = fresh_demo(folder, 10);
  // No commit yet.
  const CommandResult uncommitted = host({"close", "--db", db, "--period", "2024-01"});
  EXPECT_EQ(uncommitted.status, 2) << uncommitted.err;
  EXPECT_NE(uncommitted.err.find("has no committed run"), std::string::npos) << uncommitted.err;
  EXPECT_EQ(host({"reopen", "--db", db, "--period", "2024-01"}).status, 2);

  ASSERT_EQ(host({"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out", folder.path("r.csv")}).status,
            0);
  // The data gives other rows today than those committed: the loan is named.
  run_sql(db, "UPDATE MSP SET Cuota = Cuota + 1 WHERE EMPLEADO = 'E00003'");
  // Taken after the edit, so the comparison covers what the refused close did and not the edit
  // itself.
  const std::string before = every_table(db);
  const CommandResult stale = host({"close", "--db", db, "--period", "2024-01"});
  EXPECT_EQ(stale.status, 11) << stale.err;
  EXPECT_NE(stale.err.find("EMPLEADO 'E00003'"), std::string::npos) << stale.err;
  EXPECT_EQ(every_table(db), before);

  // Takes the edit back, so that the close computes the committed rows again and goes through.
  run_sql(db, "UPDATE MSP SET Cuota = Cuota - 1 WHERE EMPLEADO = 'E00003'");
  ASSERT_EQ(host({"close", "--db", db, "--period", "2024-01"}).status, 0);
  // A value that the close wrote changed since: the reopen names its row and puts nothing back.
  const std::string row = query_text(db,
                                     "SELECT EMPLEADO || '|' || N_PRESTAMO FROM PERIOD_CLOSE_VALUES WHERE "
                                     "TABLE_NAME = 'BALANCES' ORDER BY SEQ LIMIT 1");
  // The employee comes from the close's own record of values, so the edit below is sure to hit a
  // balance that the close wrote. The text up to the first bar is the EMPLEADO.
  const std::string employee = row.substr(0, row.find('|'));
  run_sql(db, "UPDATE BALANCES SET Saldo = Saldo + 1 WHERE EMPLEADO = '" + employee + "'");
  // Holds the closed state with the edit. If the reopen put back the untouched rows before it met
  // the edited one, the comparison at the end would fail.
  const std::string edited = every_table(db);
  const CommandResult refused = host({"reopen", "--db", db, "--period", "2024-01"});
  EXPECT_EQ(refused.status, 8) << refused.err;
  EXPECT_NE(refused.err.find("BALANCES (EMPLEADO '" + employee + "'"), std::string::npos) << refused.err;
  EXPECT_EQ(every_table(db), edited);
}

TEST(PeriodClose, EachStepCanBeLeftOut) {
  const ScratchFolder folder;
  const std::string db = fresh_demo(folder, 20);
  ASSERT_EQ(host({"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out", folder.path("r.csv")}).status,
            0);
  const std::string dates = query_text(db, "SELECT quote(F_Ult_Int) FROM MSP ORDER BY rowid");
  const std::string balances = query_text(db, "SELECT quote(Saldo) FROM BALANCES ORDER BY rowid");
  const long long moved = scalar(db, kMovementSum);
  // With the three steps left out the close changes no date, balance or movement, yet it still
  // counts as a close: the reopen below has something to undo and ends with 0.
  ASSERT_EQ(host({"close", "--db", db, "--period", "2024-01", "--no-dates", "--no-capital", "--no-movements"}).status,
            0);
  EXPECT_EQ(query_text(db, "SELECT quote(F_Ult_Int) FROM MSP ORDER BY rowid"), dates);
  EXPECT_EQ(query_text(db, "SELECT quote(Saldo) FROM BALANCES ORDER BY rowid"), balances);
  EXPECT_EQ(scalar(db, kMovementSum), moved);
  ASSERT_EQ(host({"reopen", "--db", db, "--period", "2024-01"}).status, 0);
  const long long before = scalar(db, kBalanceSum);
  // The steps are independent of each other: without the capital step the balances still fall by
  // the counted movements, and by nothing else.
  ASSERT_EQ(host({"close", "--db", db, "--period", "2024-01", "--no-capital"}).status, 0);
  EXPECT_EQ(scalar(db, kBalanceSum), before - moved);
}

// The rows of RESULTS, each value's type and bits.
std::string results_rows(const std::string& db) {
  // Ordered by key and without the rowid, so rows that a revert puts back compare equal wherever
  // they are stored.
  return query_text(db,
                    "SELECT PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, quote(Valor), Payable FROM RESULTS ORDER BY "
                    "PERIODO, EMPLEADO, N_PRESTAMO, SEQ");
}

TEST(RunHistory, EveryCommitKeepsWhatItReplacesAndRevertPutsItBack) {
  const ScratchFolder folder;
  const std::string db = fresh_demo(folder, 20);
  const std::vector<std::string> commit = {"liquidate", "--db",     db,      "--period",
                                           "2024-01",   "--commit", "--out", folder.path("r.csv")};
  ASSERT_EQ(host(commit).status, 0);
  const std::string first = results_rows(db);
  // Changes what one employee's loans yield, so that the second commit stores other rows than the
  // first. Without a difference the revert could not be told from doing nothing.
  run_sql(db, "UPDATE MSP SET Cuota = Cuota + 1 WHERE EMPLEADO = 'E00003'");
  ASSERT_EQ(host(commit).status, 0);
  const std::string second = results_rows(db);
  ASSERT_NE(first, second);
  // RUN names the run that took the rows out, not the one that wrote them: the rows of run 1 stand
  // under 2. Run 1 has no entry because it replaced 0 rows. The edit changes amounts and not the
  // number of rows, so the count equals that of RESULTS now.
  EXPECT_EQ(query_text(db, "SELECT RUN, Taken_By, count(*) FROM RESULTS_HISTORY GROUP BY RUN, Taken_By"),
            "2|commit|" + std::to_string(scalar(db, "SELECT count(*) FROM RESULTS")) + "\n");

  const CommandResult listed = run_host({"runs", "--db", db, "--period", "2024-01"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("run 1 PERIODO '2024-01' committed"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("replaced 0 rows"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("run 2 PERIODO '2024-01'"), std::string::npos) << listed.out;

  // Not on a closed period.
  ASSERT_EQ(host({"close", "--db", db, "--period", "2024-01"}).status, 0);
  const CommandResult closed = run_host({"revert", "--db", db, "--period", "2024-01"});
  EXPECT_EQ(closed.status, 13) << closed.err;
  EXPECT_EQ(results_rows(db), second);
  EXPECT_NE(run_host({"runs", "--db", db}).out.find("close 1 PERIODO '2024-01' closed"), std::string::npos);
  // A revert needs the period open again. This reopen is given no module, so it must work from the
  // recorded values.
  ASSERT_EQ(run_host({"reopen", "--db", db, "--period", "2024-01"}).status, 0);

  // Revert undoes the latest run not yet reverted, here run 2, and puts back the rows that run 2
  // had replaced.
  const CommandResult reverted = run_host({"revert", "--db", db, "--period", "2024-01"});
  ASSERT_EQ(reverted.status, 0) << reverted.err;
  EXPECT_EQ(results_rows(db), first);
  EXPECT_NE(run_host({"runs", "--db", db}).out.find("; reverted "), std::string::npos);
  // The first run reverted too: the period has no rows, and no run left to revert.
  ASSERT_EQ(run_host({"revert", "--db", db, "--period", "2024-01"}).status, 0);
  EXPECT_EQ(results_rows(db), "");
  // The history now has three groups: 2|commit holds the rows of run 1 that run 2 replaced,
  // 2|revert the rows of run 2, and 1|revert the rows of run 1 when it was undone in turn.
  EXPECT_EQ(run_host({"revert", "--db", db, "--period", "2024-01"}).status, 2);
  // Committed again, nothing lost: each revert's rows are in the history.
  EXPECT_EQ(query_text(db,
                       "SELECT RUN, Taken_By, count(*) > 0 FROM RESULTS_HISTORY GROUP BY RUN, Taken_By ORDER BY "
                       "RUN, Taken_By"),
            "1|revert|1\n2|commit|1\n2|revert|1\n");
  EXPECT_EQ(host(commit).status, 0);
}

// Each new period and what open makes of it, or why it refuses (status 2, nothing added).
TEST(PeriodOpen, FollowsAPeriodOrTakesItsDatesAndRefusesOverlaps) {
  const ScratchFolder folder;
  const std::string db = fresh_demo(folder, 2);
  struct Case {
    // The period must come first, as --period and its name: the loop reads options[1] as the key
    // of the new row.
    std::vector<std::string> options;
    int status;
    // With status 0 this is the whole row expected in CPR; otherwise it is a part of the error
    // message.
    std::string row_or_message;
  };
  // The cases share one database and depend on their order. The first adds 2024-02, which the next
  // two collide with, and Q1, Q2 and Q3 each follow the one before. A calendar month is followed
  // by the next calendar month, 29 days here; Q1 has 14 days, so Q2 runs from 15 to 28 March and
  // Q3 from 29 March to 11 April. The followers give no type and take MEN from the period they
  // follow.
  const Case cases[] = {
      {{"--period", "2024-02", "--after", "2024-01"}, 0, "MEN|2024-02-01|2024-02-29"},
      {{"--period", "2024-02", "--after", "2024-01"}, 2, "CPR holds PERIODO '2024-02' already"},
      {{"--period", "X", "--from", "2024-02-15", "--to", "2024-03-14", "--type", "MEN"},
       2,
       "overlaps PERIODO '2024-02'"},
      {{"--period", "X", "--from", "2024-03-01", "--to", "2024-03-14", "--type", "NOPE"},
       2,
       "no payroll type TNM 'NOPE'"},
      {{"--period", "X", "--from", "2024-03-01", "--to", "2024-02-30", "--type", "MEN"}, 2, "is no date"},
      {{"--period", "X", "--after", "2023-12"}, 2, "no period PERIODO '2023-12' in CPR"},
      {{"--period", "Q1", "--from", "2024-03-01", "--to", "2024-03-14", "--type", "MEN"},
       0,
       "MEN|2024-03-01|2024-03-14"},
      // Not a calendar month: as many days from the day after.
      {{"--period", "Q2", "--after", "Q1"}, 0, "MEN|2024-03-15|2024-03-28"},
      {{"--period", "Q3", "--after", "Q2"}, 0, "MEN|2024-03-29|2024-04-11"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> a = {"open", "--db", db};
    a.insert(a.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(c.options[1] + " " + c.options[2]);
    // Taken anew for each case, because the cases that succeed add rows to CPR; a refused case
    // must leave this text unchanged.
    const std::string before = every_table(db);
    const CommandResult r = run_host(a);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(query_text(db, "SELECT TNM, F_Ini, F_Fin FROM CPR WHERE PERIODO = '" + c.options[1] + "'"),
                c.row_or_message + "\n");
    } else {
      EXPECT_NE(r.err.find(c.row_or_message), std::string::npos) << r.err;
      EXPECT_EQ(every_table(db), before);
    }
  }
}

}  // namespace
}  // namespace cuopr::refhost::testing
