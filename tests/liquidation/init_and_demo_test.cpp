// cuopr-host init makes an empty database of the host's schema and touches no file that
// holds anything else; cuopr-host demo writes a new database only, the same for the same
// number of employees.
#include <gtest/gtest.h>

#include <filesystem>

#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

const std::string kTables = "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name";
// One name per line in the order of the query, as query_text returns them; a table added to the
// schema has to be added here at its sorted place.
const std::string kAllTables =
    "BALANCES\nCMP\nCONCEPTS\nCPR\nHOST_SETTINGS\nHSL\nLIB\nLIQUIDATION_RUNS\nLIQUIDATION_TOTALS\nMSP\nRESULTS\nSYSTEM_"
    "VARIABLES\nTNM\nVARIABLES\n";

TEST(Init, CreatesTheSchemaAndKeepsAnExistingOne) {
  const ScratchFolder f;
  const std::string db = f.path("new.db");
  const CommandResult made = run_host({"init", "--db", db});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(query_text(db, kTables), kAllTables);
  EXPECT_EQ(query_text(db, "SELECT count(*) FROM MSP"), "0\n");

  // This row sets the file apart from a fresh one, so a second init that made the tables anew
  // would show in the comparison of bytes.
  run_sql(db, "INSERT INTO TNM VALUES ('MEN', 30, 1000, 30)");
  const std::string bytes = read_file(db);
  const CommandResult again = run_host({"init", "--db", db});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("already holds the host's schema"), std::string::npos) << again.out;
  EXPECT_EQ(read_file(db), bytes);

  // An empty file, as a tool may leave it, becomes a database of the schema.
  const std::string touched = f.path("touched.db");
  write_file(touched, "");
  ASSERT_EQ(run_host({"init", "--db", touched}).status, 0);
  EXPECT_EQ(query_text(touched, kTables), kAllTables);
}

TEST(Init, RefusesAFileThatHoldsSomethingElse) {
  const ScratchFolder f;
  const std::string text = f.path("notes.txt");
  // Two kinds of foreign file are tried: first plain text, which SQLite cannot read as a database,
  // then a valid database with a table of another program. Both must end with status 2 and keep
  // their bytes.
  write_file(text, "not a database\n");
  const CommandResult r = run_host({"init", "--db", text});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("left as it is"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(text), "not a database\n");

  const std::string other = f.path("other.db");
  // run_sql opens with sqlite3_open, which creates the missing file.
  run_sql(other, "CREATE TABLE accounts (id INTEGER)");
  const std::string bytes = read_file(other);
  const CommandResult refused = run_host({"init", "--db", other});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("is not a database of the host's schema"), std::string::npos) << refused.err;
  EXPECT_EQ(read_file(other), bytes);
}

TEST(Demo, WritesANewDatabaseOnlyAndTheSameEachTime) {
  const ScratchFolder f;
  ASSERT_EQ(run_host({"demo", "--db", f.path("a.db"), "--employees", "50"}).status, 0);
  ASSERT_EQ(run_host({"demo", "--db", f.path("b.db"), "--employees", "50"}).status, 0);
  // Rowid order makes the order of insertion part of the comparison, and query_text prints amounts
  // at 17 digits, so even a difference in the last bit of a double fails.
  for (const std::string table : {"MSP", "CMP", "HSL", "BALANCES", "LIB", "VARIABLES", "CPR", "TNM"})
    EXPECT_EQ(query_text(f.path("a.db"), "SELECT * FROM " + table + " ORDER BY rowid"),
              query_text(f.path("b.db"), "SELECT * FROM " + table + " ORDER BY rowid"))
        << table;
  const std::string bytes = read_file(f.path("a.db"));
  // a.db exists by now, so demo has to refuse it and leave its bytes alone.
  const CommandResult again = run_host({"demo", "--db", f.path("a.db")});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(read_file(f.path("a.db")), bytes);
}

// The minor unit and the share of the salary base: written by init, read by every run, and a
// value that is no setting stops the run before anything is liquidated.
TEST(Init, KeepsTheSettingsOfMoneyThatARunPaysIn) {
  const ScratchFolder f;
  const std::string made = f.path("made.db");
  const CommandResult init = run_host({"init", "--db", made, "--decimals", "0", "--deduction-share", "0.25"});
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_EQ(query_text(made, "SELECT NOMBRE, VALOR FROM HOST_SETTINGS ORDER BY NOMBRE"),
            "Decimals|0\nDeduction_Share|0.25\n");
  EXPECT_EQ(query_text(f.path("made.db"), "SELECT count(*) FROM HOST_SETTINGS"), "2\n");
  // 5 is the first value past the range of 0 to 4 that the run's own message names below; a share
  // of 0 is refused as well.
  EXPECT_NE(run_host({"init", "--db", f.path("five.db"), "--decimals", "5"}).status, 0);
  EXPECT_NE(run_host({"init", "--db", f.path("none.db"), "--deduction-share", "0"}).status, 0);
  // A refused setting must not leave a new database behind.
  EXPECT_FALSE(fs::exists(f.path("five.db")));

  const std::string db = f.path("payroll.db");
  // The demo database is shared by the whole test program, so the settings and the committed run
  // go into a copy.
  fs::copy_file(demo_database(1000), db);
  run_sql(db, "INSERT INTO HOST_SETTINGS VALUES ('Decimals', '0'), ('Deduction_Share', '0.25')");
  const CommandResult whole = run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  // The exact amount stays beside the payable one, which counts minor units: at 0 decimals
  // 329.19000000000005 is paid as 329. The literal row depends on the demo data for 1000
  // employees, so a change to what demo generates has to be followed here.
  EXPECT_NE(whole.out.find("E00005,CON-2022-000004,K05,329.19000000000005,329\n"), std::string::npos);
  EXPECT_NE(whole.err.find("amounts are paid in the minor unit of 0 decimals"), std::string::npos) << whole.err;
  EXPECT_NE(whole.err.find(" of the salary base, "), std::string::npos) << whole.err;
  EXPECT_EQ(query_text(db, "SELECT Payable FROM RESULTS WHERE N_PRESTAMO = 'CON-2022-000004'"), "329\n");
  // The run records the decimals it paid in; a single row from DISTINCT shows that no run holds
  // another value.
  EXPECT_EQ(query_text(db, "SELECT DISTINCT Decimals FROM LIQUIDATION_RUNS"), "0\n");

  // Written by SQL, since init checks its own arguments; only the check made by liquidate can
  // catch this 7.
  run_sql(db, "UPDATE HOST_SETTINGS SET VALOR = '7' WHERE NOMBRE = 'Decimals'");
  // Taken after the update and the first commit, so a difference could come only from the refused
  // run, which has --commit too.
  const std::string before = read_file(db);
  const CommandResult bad = run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("HOST_SETTINGS: Decimals '7' is no whole number from 0 to 4"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(read_file(db), before);
}

// RESULTS imported with its payable amounts as they are, or, from a file of an earlier host
// without them, each filled from its Valor.
TEST(Import, CarriesThePayableAmountOrFillsItFromValor) {
  const ScratchFolder f;
  for (const bool with_payable : {true, false}) {
    // Each round gets its own database, so the second import does not meet the rows of the first;
    // results.csv is simply overwritten.
    const std::string db = f.path(with_payable ? "with.db" : "without.db");
    ASSERT_EQ(run_host({"init", "--db", db}).status, 0);
    const std::string csv = f.path("results.csv");
    write_file(csv, with_payable ? "PERIODO,EMPLEADO,N_PRESTAMO,SEQ,CONCEPTO,Valor,Payable\n"
                                   "2024-01,E1,L1,1,K01,329.19000000000005,32919\n"
                                 : "PERIODO,EMPLEADO,N_PRESTAMO,SEQ,CONCEPTO,Valor\n"
                                   "2024-01,E1,L1,1,K01,329.19000000000005\n2024-01,E1,L1,2,I01,0.005\n");
    const CommandResult r = run_host({"import", "--db", db, "--table", "RESULTS", csv});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without the column, Payable is Valor in hundredths, rounded: 329.19000000000005 gives 32919,
    // and 0.005, half a hundredth, gives 1 and not 0.
    EXPECT_EQ(query_text(db, "SELECT SEQ, Payable FROM RESULTS ORDER BY SEQ"),
              with_payable ? "1|32919\n" : "1|32919\n2|1\n");
  }
}

}  // namespace
}  // namespace cuopr::refhost::testing
