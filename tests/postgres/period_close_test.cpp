// The close of a committed period and its reopen on PostgreSQL: the month's walk gives the
// ledger that it gives on SQLite, reopening puts every row back as it was, a closed period
// refuses a commit.
#include <gtest/gtest.h>

#include <string>

#include "host_command.h"
#include "pg_server.h"

namespace cuopr::refhost::testing {
namespace {

// Takes the vector by value, so the two added arguments stay out of the caller's copy; `commit` in
// the tests below is passed several times unchanged.
CommandResult host(std::vector<std::string> arguments) {
  arguments.push_back("--module");
  arguments.push_back(CUOPR_MODULE_PATH);
  return run_host(arguments);
}

// The ledger and the rows, each table in an order that both engines give alike.
const char* const kLedgerQueries[] = {
    "SELECT EMPLEADO, N_PRESTAMO, F_Ult_Int, Per_I FROM MSP ORDER BY EMPLEADO, N_PRESTAMO",
    "SELECT EMPLEADO, N_PRESTAMO, CONCEPTO, Saldo FROM BALANCES ORDER BY EMPLEADO, N_PRESTAMO, CONCEPTO",
    "SELECT EMPLEADO, N_PRESTAMO, FECHA, Valor, Abono, Marca FROM LIB ORDER BY EMPLEADO, N_PRESTAMO, FECHA, Valor, "
    "Abono, Marca",
    "SELECT PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor, Payable FROM RESULTS ORDER BY PERIODO, EMPLEADO, "
    "N_PRESTAMO, SEQ"};

// The "--" line after each table keeps the four results apart, so a row cannot pass for one of the
// next table. Each query opens its own connection, and so the text is one consistent state only
// while nothing else writes.
std::string pg_ledger(const std::string& uri) {
  std::string out;
  for (const char* q : kLedgerQueries) out += pg_query_text(uri, q) + "--\n";
  return out;
}

// Must stay in step with pg_ledger, in queries and separator, because the tests compare the two
// strings whole.
std::string file_ledger(const std::string& file) {
  std::string out;
  for (const char* q : kLedgerQueries) out += query_text(file, q) + "--\n";
  return out;
}

TEST(PeriodCloseOnPostgres, TheMonthsWalkGivesTheLedgerOfSqlite) {
  const ScratchFolder f;
  const std::string file = f.path("payroll.db");
  ASSERT_EQ(run_host({"demo", "--db", file, "--employees", "40"}).status, 0);
  const PgTestDatabase db;
  // Copied before any commit, so both engines start from the same rows and a later difference
  // comes from the commands run on them.
  ASSERT_EQ(run_host({"copy", "--from", file, "--to", db.uri()}).status, 0);
  std::string previous;
  struct Month {
    const char* period;
    const char* first;
    const char* last;
  };
  for (const Month& m : {Month{"2024-01", "2024-01-01", "2024-01-31"}, Month{"2024-02", "2024-02-01", "2024-02-29"},
                         Month{"2024-03", "2024-03-01", "2024-03-31"}}) {
    SCOPED_TRACE(m.period);
    // Each engine goes through the whole month before the two are compared; `previous` moves on
    // only after both, since both need it for --after.
    for (const std::string& where : {file, db.uri()}) {
      // January is committed without an open. Each later month is opened after the one just
      // closed, for example 2024-02 with --after 2024-01.
      if (std::string(m.period) != "2024-01") {
        const CommandResult opened = run_host({"open", "--db", where, "--period", m.period, "--after", previous});
        ASSERT_EQ(opened.status, 0) << opened.err;
      }
      // The second commit repeats the period with eight jobs over the rows of the first, which an
      // unclosed period must accept. The ledger compared below is therefore the one left by the
      // eight-job run.
      for (const std::string jobs : {"1", "8"}) {
        const CommandResult committed = host({"liquidate", "--db", where, "--period", m.period, "--commit", "--jobs",
                                              jobs, "--out", f.path("rows.csv")});
        ASSERT_EQ(committed.status, 0) << committed.err;
      }
      // Has to leave the period open: a period already closed refuses another close with status
      // 13, so a dry run that really closed it would make the next step fail.
      const CommandResult dry = host({"close", "--db", where, "--period", m.period, "--dry-run", "--jobs", "8"});
      ASSERT_EQ(dry.status, 0) << dry.err;
      const CommandResult closed = host({"close", "--db", where, "--period", m.period, "--jobs", "8"});
      ASSERT_EQ(closed.status, 0) << closed.err;
    }
    previous = m.period;
    // CPR is not among kLedgerQueries, so the period rows, with the dates of the months opened
    // above, are compared on their own.
    EXPECT_EQ(pg_query_text(db.uri(), "SELECT PERIODO, TNM, F_Ini, F_Fin FROM CPR ORDER BY PERIODO"),
              query_text(file, "SELECT PERIODO, TNM, F_Ini, F_Fin FROM CPR ORDER BY PERIODO"));
    EXPECT_EQ(pg_ledger(db.uri()), file_ledger(file));
  }
  // The last close undone: every row of the schema as it was before it.
  const CommandResult reopened = host({"reopen", "--db", db.uri(), "--period", "2024-03"});
  ASSERT_EQ(reopened.status, 0) << reopened.err;
  // The file is reopened too, because the check below sets one engine against the other; without
  // this the file would still hold March's close.
  ASSERT_EQ(host({"reopen", "--db", file, "--period", "2024-03"}).status, 0);
  EXPECT_EQ(pg_ledger(db.uri()), file_ledger(file));
}

// The balances in minor units, and what a close takes off them.
const char* const kBalanceSum = "SELECT CAST(round(sum(round(Saldo * 100))) AS bigint) FROM BALANCES";
// Builds the expected drop in cents from two sums: the period's Payable on each loan's CPTO_K
// concept, and Valor less Abono of the marked LIB rows with a positive Valor, for loans whose
// CPTO_K is not blank. A Payable of 10000 and a movement of 300.00 with 100.00 already in Abono
// give 10000 + 20000 = 30000. Each coalesce turns an empty sum into 0; a NULL on either side would
// make the whole result NULL, which std::stoll cannot parse. The period goes into the SQL text as
// it is, so it must hold no quote.
std::string taken_off(const std::string& period) {
  return "SELECT (SELECT coalesce(sum(r.Payable), 0) FROM RESULTS r JOIN MSP m ON m.EMPLEADO = r.EMPLEADO AND "
         "m.N_PRESTAMO = r.N_PRESTAMO JOIN CMP c ON c.CMP = m.CMP WHERE r.PERIODO = '" +
         period +
         "' AND r.CONCEPTO = rtrim(c.CPTO_K)) + (SELECT coalesce(CAST(sum(round(l.Valor * 100) - round(l.Abono * 100)) "
         "AS bigint), 0) FROM LIB l JOIN MSP m ON m.EMPLEADO = l.EMPLEADO AND m.N_PRESTAMO = l.N_PRESTAMO JOIN CMP c "
         "ON c.CMP = m.CMP WHERE rtrim(c.CPTO_K) <> '' AND rtrim(l.Marca) <> '' AND l.Valor > 0)";
}

// The generated payroll: movements in cents without ties, balances often below what the
// movements and the installment add up to; three months on both engines.
TEST(PeriodCloseOnPostgres, TheMonthsWalkOfAGeneratedPayroll) {
  const ScratchFolder f;
  const std::string file = f.path("generated.db");
  ASSERT_EQ(run_host({"init", "--db", file}).status, 0);
  // The script's dates are made with SQLite's printf, so it is run on the file, after init has
  // made the tables, and PostgreSQL gets the rows through copy.
  run_sql(file, generated_payroll_sql(1500, false));
  const PgTestDatabase db;
  ASSERT_EQ(run_host({"copy", "--from", file, "--to", db.uri()}).status, 0);
  std::string previous;
  for (const char* period : {"2024-01", "2024-02", "2024-03"}) {
    SCOPED_TRACE(period);
    for (const std::string& where : {file, db.uri()}) {
      const bool on_file = where == file;
      // Reads a one-value query from whichever engine this pass works on. std::stoll stops at the
      // newline that ends the row, and throws if the value is NULL.
      const auto scalar = [&](const std::string& q) {
        return std::stoll(on_file ? query_text(file, q) : pg_query_text(db.uri(), q));
      };
      if (!previous.empty()) {
        ASSERT_EQ(run_host({"open", "--db", where, "--period", period, "--after", previous}).status, 0);
      }
      ASSERT_EQ(
          host({"liquidate", "--db", where, "--period", period, "--commit", "--jobs", "8", "--out", f.path("rows.csv")})
              .status,
          0);
      // Both figures are read after the commit, which writes the RESULTS rows that taken_off adds
      // up, and before the close, which changes the balances. Each balance is rounded to whole
      // cents before summing, so the comparison below can be exact.
      const long long before = scalar(kBalanceSum);
      const long long off = scalar(taken_off(period));
      const CommandResult closed = host({"close", "--db", where, "--period", period, "--jobs", "8"});
      ASSERT_EQ(closed.status, 0) << closed.err;
      // With 510000 before and 30000 to take off, 480000 must remain. The expected drop is not
      // capped at the balance, so a close that took less from a loan with too small a balance
      // would fail here.
      EXPECT_EQ(scalar(kBalanceSum), before - off);
    }
    previous = period;
    EXPECT_EQ(pg_ledger(db.uri()), file_ledger(file));
  }
}

TEST(PeriodCloseOnPostgres, ReopenPutsEveryRowBackAndAClosedPeriodRefusesACommit) {
  const ScratchFolder f;
  const std::string file = f.path("payroll.db");
  ASSERT_EQ(run_host({"demo", "--db", file, "--employees", "30"}).status, 0);
  const PgTestDatabase db;
  ASSERT_EQ(run_host({"copy", "--from", file, "--to", db.uri()}).status, 0);
  // The same command is run three times: on the open period, on the closed one, where it must be
  // refused, and after the reopen, where it must work again.
  const std::vector<std::string> commit = {"liquidate", "--db",     db.uri(), "--period",
                                           "2024-01",   "--commit", "--out",  f.path("rows.csv")};
  ASSERT_EQ(host(commit).status, 0);
  const std::string before = pg_ledger(db.uri());
  ASSERT_EQ(host({"close", "--db", db.uri(), "--period", "2024-01"}).status, 0);
  // Shows that the close changed something; otherwise finding `before` again after the reopen
  // would prove nothing.
  EXPECT_NE(pg_ledger(db.uri()), before);
  const CommandResult refused = host(commit);
  // Status 13 is what a closed period gives, to a commit and to a second close alike, and the
  // message must name the command that lifts it.
  EXPECT_EQ(refused.status, 13) << refused.err;
  EXPECT_NE(refused.err.find("cuopr-host reopen"), std::string::npos) << refused.err;
  EXPECT_EQ(host({"close", "--db", db.uri(), "--period", "2024-01"}).status, 13);

  // A balance that the close wrote, changed since: nothing is put back.
  pg_run_sql(db.uri(),
             "UPDATE BALANCES SET Saldo = Saldo + 1 WHERE (EMPLEADO, N_PRESTAMO, CONCEPTO) IN (SELECT EMPLEADO, "
             "N_PRESTAMO, CONCEPTO FROM PERIOD_CLOSE_VALUES WHERE TABLE_NAME = 'BALANCES' ORDER BY SEQ LIMIT 1)");
  // Taken after the edit and in ctid order, so the refused reopen must not even rewrite a row with
  // equal values: an update that commits moves the row to another ctid.
  const std::string edited = pg_all_rows(db.uri());
  const CommandResult stale = host({"reopen", "--db", db.uri(), "--period", "2024-01"});
  EXPECT_EQ(stale.status, 8) << stale.err;
  EXPECT_NE(stale.err.find("changed since the close"), std::string::npos) << stale.err;
  EXPECT_EQ(pg_all_rows(db.uri()), edited);
  // Puts back the recorded After_Amount instead of subtracting 1, which in floating point need not
  // return the same value: 0.1 + 1 - 1 is not 0.1. With the balances as the close left them, the
  // reopen below is accepted.
  pg_run_sql(db.uri(),
             "UPDATE BALANCES b SET Saldo = v.After_Amount FROM PERIOD_CLOSE_VALUES v WHERE v.TABLE_NAME = 'BALANCES' "
             "AND v.EMPLEADO = b.EMPLEADO AND v.N_PRESTAMO = b.N_PRESTAMO AND v.CONCEPTO = b.CONCEPTO");

  const CommandResult reopened = host({"reopen", "--db", db.uri(), "--period", "2024-01"});
  ASSERT_EQ(reopened.status, 0) << reopened.err;
  EXPECT_EQ(pg_ledger(db.uri()), before);
  EXPECT_EQ(host(commit).status, 0);
}

TEST(RunHistoryOnPostgres, RevertPutsBackTheRowsThatTheLastCommitReplaced) {
  const ScratchFolder f;
  const std::string file = f.path("payroll.db");
  ASSERT_EQ(run_host({"demo", "--db", file, "--employees", "20"}).status, 0);
  const PgTestDatabase db;
  ASSERT_EQ(run_host({"copy", "--from", file, "--to", db.uri()}).status, 0);
  const std::vector<std::string> commit = {"liquidate", "--db",     db.uri(), "--period",
                                           "2024-01",   "--commit", "--out",  f.path("rows.csv")};
  const char* const rows =
      "SELECT PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor, Payable FROM RESULTS ORDER BY 1, 2, 3, 4";
  ASSERT_EQ(host(commit).status, 0);
  const std::string first = pg_query_text(db.uri(), rows);
  // Changes one loan's input so that the second commit replaces the first one's rows with
  // different ones; the ASSERT_NE below stops the test if it did not.
  pg_run_sql(db.uri(), "UPDATE MSP SET Cuota = Cuota + 1 WHERE EMPLEADO = 'E00003'");
  ASSERT_EQ(host(commit).status, 0);
  const std::string second = pg_query_text(db.uri(), rows);
  ASSERT_NE(first, second);
  const CommandResult listed = run_host({"runs", "--db", db.uri()});
  EXPECT_NE(listed.out.find("run 2 PERIODO '2024-01'"), std::string::npos) << listed.out << listed.err;
  ASSERT_EQ(host({"close", "--db", db.uri(), "--period", "2024-01"}).status, 0);
  // A closed period refuses the revert as well, so the reopen has to come first.
  EXPECT_EQ(run_host({"revert", "--db", db.uri(), "--period", "2024-01"}).status, 13);
  ASSERT_EQ(run_host({"reopen", "--db", db.uri(), "--period", "2024-01"}).status, 0);
  const CommandResult reverted = run_host({"revert", "--db", db.uri(), "--period", "2024-01"});
  ASSERT_EQ(reverted.status, 0) << reverted.err;
  // Cuota is still raised here, so a fresh calculation would give `second` again; to match
  // `first`, the revert has to bring back the replaced rows themselves.
  EXPECT_EQ(pg_query_text(db.uri(), rows), first);
  EXPECT_EQ(host(commit).status, 0);
}

}  // namespace
}  // namespace cuopr::refhost::testing
