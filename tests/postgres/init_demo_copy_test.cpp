// init, demo and copy on PostgreSQL: init makes the schema once and touches no database that
// holds part of it in another form, and says what it finds of the database's encoding and
// collation; demo writes the very payroll that it writes into a file, into a database that
// holds none; copy moves a payroll both ways value for value and refuses, writing nothing, what
// the target cannot keep (-0.0 for SQLite's REAL columns, a NUL or a byte sequence that the
// database's encoding does not hold for PostgreSQL) and a target that holds data. A password
// in a URI shows in no message. import loads CSV files, their columns in any order, into either
// engine, and names every bad cell with its line and writes nothing then.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "host_command.h"
#include "pg_server.h"
#include "refhost/store/schema_tables.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

// The tables that file_rows compares, in the order it prints them. HOST_SETTINGS, which init
// writes on the server, is not among them, so two files can match here and still differ in their
// settings.
const std::vector<std::string> kTables = {"TNM",      "CPR", "CMP",    "MSP", "HSL", "VARIABLES", "SYSTEM_VARIABLES",
                                          "BALANCES", "LIB", "RESULTS"};

// Every table of an SQLite file, in rowid order.
std::string file_rows(const std::string& path) {
  // The table's name stands before its rows, so a row that lands in the wrong table changes the
  // text. Ordering by rowid makes the order of insertion part of the comparison: the same rows
  // loaded in another order do not match.
  std::string text;
  for (const auto& table : kTables)
    text += table + ":\n" + query_text(path, "SELECT * FROM " + table + " ORDER BY rowid");
  return text;
}

TEST(Init, CreatesTheSchemaOnceAndLeavesAnotherFormAlone) {
  const PgTestDatabase db;
  const CommandResult made = run_host({"init", "--db", db.uri()});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find("created the host's schema"), std::string::npos) << made.out;
  EXPECT_EQ(made.err, "");
  EXPECT_EQ(pg_query_text(db.uri(), "SELECT count(*) FROM MSP"), "0\n");
  // The second init thus meets a schema that is already in use, not just an empty one.
  pg_run_sql(db.uri(), "INSERT INTO TNM VALUES ('MEN', 30, 1000, 30)");
  const CommandResult again = run_host({"init", "--db", db.uri()});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("already holds the host's schema; nothing changed"), std::string::npos) << again.out;

  // PostgreSQL folds unquoted names to lower case, so this msp takes the very name of the host's
  // MSP while its single column has nothing to do with it.
  const PgTestDatabase other;
  pg_run_sql(other.uri(), "CREATE TABLE msp (loan integer); INSERT INTO msp VALUES (7)");
  const CommandResult refused = run_host({"init", "--db", other.uri()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("it is left as it is"), std::string::npos) << refused.err;
  // Still one table: init found the clash before it left any of its other tables beside the
  // foreign one.
  EXPECT_EQ(pg_query_text(other.uri(), "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "1\n");
}

TEST(Init, SaysWhatItFindsOfTheEncodingAndTheCollation) {
  const PgTestDatabase db("ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'");
  const CommandResult made = run_host({"init", "--db", db.uri()});
  // Status 0 together with text on the error stream: what init finds of the encoding and the
  // collation is a notice and does not stop it from making the schema.
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.err.find("the database's encoding is UTF8"), std::string::npos) << made.err;
  EXPECT_NE(made.err.find("the database's collation is C.UTF-8"), std::string::npos) << made.err;
  // The column carries the collation C of its own although the database's default is C.UTF-8, so
  // the order of codes does not depend on how the database was created. The catalog holds the
  // folded names, hence 'msp' and 'empleado' in lower case.
  EXPECT_EQ(pg_query_text(db.uri(),
                          "SELECT collation_name FROM information_schema.columns WHERE table_name = 'msp' "
                          "AND column_name = 'empleado'"),
            "C\n");
}

TEST(Demo, WritesThePayrollOfTheFileIntoADatabaseThatHoldsNone) {
  const ScratchFolder f;
  const PgTestDatabase db;
  ASSERT_EQ(run_host({"init", "--db", db.uri()}).status, 0);
  const CommandResult made = run_host({"demo", "--db", db.uri(), "--employees", "80"});
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(run_host({"demo", "--db", f.path("demo.db"), "--employees", "80"}).status, 0);
  // The server's payroll is copied back into a file so that file_rows can read both sides alike.
  // The match therefore covers demo's rows and also the order in which copy reads and writes them.
  ASSERT_EQ(run_host({"copy", "--from", db.uri(), "--to", f.path("back.db")}).status, 0);
  EXPECT_EQ(file_rows(f.path("back.db")), file_rows(f.path("demo.db")));

  // Taken after the first load, so the refused second demo is held against the full payroll and a
  // partial load would show.
  const std::string before = pg_all_rows(db.uri());
  const CommandResult again = run_host({"demo", "--db", db.uri(), "--employees", "80"});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("holds rows already; nothing was loaded"), std::string::npos) << again.err;
  EXPECT_EQ(pg_all_rows(db.uri()), before);
}

// The settings that init writes on the server stay with the payroll loaded into it, and a
// run pays in their minor unit.
TEST(Init, KeepsTheMinorUnitOnTheServerForThePayrollLoadedIntoIt) {
  const PgTestDatabase db;
  const CommandResult init = run_host({"init", "--db", db.uri(), "--decimals", "0"});
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_EQ(pg_query_text(db.uri(), "SELECT NOMBRE, VALOR FROM HOST_SETTINGS"), "Decimals|0\n");
  // demo accepts this database although HOST_SETTINGS has a row: a setting does not count as a
  // payroll already held.
  const CommandResult made = run_host({"demo", "--db", db.uri(), "--employees", "80"});
  ASSERT_EQ(made.status, 0) << made.err;
  const CommandResult run = run_host({"liquidate", "--db", db.uri(), "--period", "2024-01", "--commit"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("amounts are paid in the minor unit of 0 decimals"), std::string::npos) << run.err;
  // With 0 decimals Payable is a whole number, so rounding moves a value by at most a half: 1234.5
  // becomes 1234 or 1235, 0.5 away either way. The extra 0.0000001 leaves room for the error of
  // binary fractions.
  EXPECT_EQ(pg_query_text(db.uri(), "SELECT count(*) FROM RESULTS WHERE abs(Payable - Valor) > 0.5000001"), "0\n");
  // The query above also gives 0 when RESULTS is empty or when nothing was rounded. This one rules
  // out both: at least one row must be paid an amount other than its Valor.
  EXPECT_NE(pg_query_text(db.uri(), "SELECT count(*) FROM RESULTS WHERE Payable <> Valor"), "0\n");
}

TEST(Copy, MovesAPayrollBothWaysValueForValue) {
  const ScratchFolder f;
  const std::string demo = demo_database(300);
  const PgTestDatabase db;
  const CommandResult there = run_host({"copy", "--from", demo, "--to", db.uri()});
  ASSERT_EQ(there.status, 0) << there.err;
  ASSERT_EQ(run_host({"copy", "--from", db.uri(), "--to", f.path("back.db")}).status, 0);
  EXPECT_EQ(file_rows(f.path("back.db")), file_rows(demo));

  // Both targets now hold a payroll, one on the server and one in a file, and each is refused with
  // status 2, the status of a request that does not fit its target, not of bad data.
  const CommandResult into_data = run_host({"copy", "--from", demo, "--to", db.uri()});
  EXPECT_EQ(into_data.status, 2);
  const CommandResult onto_a_file = run_host({"copy", "--from", db.uri(), "--to", demo});
  EXPECT_EQ(onto_a_file.status, 2);
}

TEST(Copy, RefusesWhatTheTargetCannotKeepAndWritesNothing) {
  const ScratchFolder f;
  const PgTestDatabase db;
  ASSERT_EQ(run_host({"copy", "--from", base_payroll_database(), "--to", db.uri()}).status, 0);
  // The quotes matter: a bare -0 is an integer constant negated, which is plain 0, while the text
  // '-0' is read as a floating-point number and keeps its sign.
  pg_run_sql(db.uri(), "UPDATE BALANCES SET Saldo = '-0' WHERE N_PRESTAMO = 'L-3'");
  const CommandResult negative_zero = run_host({"copy", "--from", db.uri(), "--to", f.path("zero.db")});
  EXPECT_EQ(negative_zero.status, 1) << negative_zero.err;
  EXPECT_NE(negative_zero.err.find("BALANCES.Saldo = -0.0, which an SQLite REAL column keeps as 0"), std::string::npos)
      << negative_zero.err;
  // The refusal leaves no file behind, not even an empty one, so a later copy to the same path
  // does not meet a leftover.
  EXPECT_FALSE(fs::exists(f.path("zero.db")));

  const std::string with_nul = f.path("nul.db");
  // The damage is done to a copy, because other tests read the base payroll too.
  fs::copy_file(base_payroll_database(), with_nul);
  // SQLite keeps the zero byte inside the text, so the value is five bytes long: J, NUL, 3, 6, 0.
  run_sql(with_nul, "UPDATE MSP SET Base_Dias = 'J' || char(0) || '360' WHERE N_PRESTAMO = 'L-5'");
  const PgTestDatabase empty;
  const CommandResult nul = run_host({"copy", "--from", with_nul, "--to", empty.uri()});
  EXPECT_EQ(nul.status, 1) << nul.err;
  EXPECT_NE(nul.err.find("holds a NUL byte, which a PostgreSQL text cannot hold"), std::string::npos) << nul.err;
  EXPECT_EQ(pg_all_rows(empty.uri()), "");

  const std::string latin = f.path("latin.db");
  fs::copy_file(base_payroll_database(), latin);
  // The cast keeps the single byte E9 as it is. In UTF-8 that byte opens a sequence of three, but
  // an 's' follows where a continuation byte must stand, so the server rejects the text.
  run_sql(latin, "UPDATE MSP SET N_PRESTAMO = 'Pr' || CAST(X'E9' AS TEXT) || 'stamo' WHERE N_PRESTAMO = 'L-5'");
  // The encoding is fixed here because the outcome hangs on it: a database in a single-byte
  // encoding such as LATIN1 would take the same byte.
  const PgTestDatabase unicode("ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'");
  const CommandResult latin_bytes = run_host({"copy", "--from", latin, "--to", unicode.uri()});
  EXPECT_EQ(latin_bytes.status, 1) << latin_bytes.err;
  EXPECT_NE(latin_bytes.err.find("invalid byte sequence for encoding \"UTF8\""), std::string::npos) << latin_bytes.err;
  EXPECT_EQ(pg_all_rows(unicode.uri()), "");
}

TEST(Verify, ChecksTheIndexesWithAmcheckOrSaysThatItCannot) {
  const PgTestDatabase db;
  ASSERT_EQ(run_host({"copy", "--from", base_payroll_database(), "--to", db.uri()}).status, 0);
  // The same arguments run twice, so the extension created in between is the one thing that
  // changes the outcome from status 5 to 0.
  const std::vector<std::string> run{"liquidate", "--db", db.uri(), "--period", "2024-01", "--verify"};
  const CommandResult without = run_host(run);
  EXPECT_EQ(without.status, 5) << without.err;
  EXPECT_NE(without.err.find("CREATE EXTENSION amcheck"), std::string::npos) << without.err;
  // Nothing on the output stream: a run that cannot make the check it was asked for prints no
  // results either.
  EXPECT_EQ(without.out, "");
  pg_run_sql(db.uri(), "CREATE EXTENSION amcheck");
  const CommandResult with = run_host(run);
  EXPECT_EQ(with.status, 0) << with.err;
  EXPECT_NE(with.err.find("amcheck's check of its indexes of"), std::string::npos) << with.err;
  EXPECT_NE(with.err.find("found no fault"), std::string::npos) << with.err;
}

// A table of an SQLite file as CSV, its columns in the reverse order: texts in quotes where
// they need them, amounts at 17 digits, NULL as an empty cell.
std::string table_csv(const std::string& db, const SchemaTable& table) {
  // Names for the query and for the header are gathered in one loop, so each cell stands under its
  // own name. The test i-- > 0 compares before it decrements, so three columns give 2, 1, 0 and
  // the unsigned index is not used after it wraps. The reversed order means that an import which
  // went by position instead of by name would fail.
  std::string columns, header;
  for (std::size_t i = table.columns.size(); i-- > 0;) {
    columns += std::string(columns.empty() ? "" : ", ") + table.columns[i].name;
    header += std::string(header.empty() ? "" : ",") + table.columns[i].name;
  }
  sqlite3* h = nullptr;
  sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(h, ("SELECT " + columns + " FROM " + table.name + " ORDER BY rowid").c_str(), -1, &s, nullptr);
  std::string csv = header + "\r\n";
  while (sqlite3_step(s) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(s); ++c) {
      if (c > 0) csv += ',';
      // The type asked for is that of the stored value, not of the column, since SQLite types each
      // value by itself.
      if (sqlite3_column_type(s, c) == SQLITE_FLOAT) {
        char number[32];
        // Seventeen significant digits bring back the same double when read again: 0.1 is written
        // as 0.10000000000000001. The longest such text, as -1.7976931348623157e+308, has 24
        // characters and fits the buffer with its closing zero.
        std::snprintf(number, sizeof number, "%.17g", sqlite3_column_double(s, c));
        csv += number;
      } else if (sqlite3_column_type(s, c) != SQLITE_NULL) {
        // Whole numbers come this way too, as SQLite turns them into decimal text. A NULL enters
        // neither branch and leaves just its comma.
        const std::string text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        if (text.find_first_of(",\"\n ") == std::string::npos) {
          csv += text;
        } else {
          csv += '"';
          // A quote inside a quoted cell is doubled: the text a "b" is written as "a ""b""".
          for (const char ch : text) csv += ch == '"' ? std::string("\"\"") : std::string(1, ch);
          csv += '"';
        }
      }
    }
    csv += "\r\n";
  }
  // The statement goes first, because sqlite3_close refuses to close a connection that still has
  // an unfinalized one.
  sqlite3_finalize(s);
  sqlite3_close(h);
  return csv;
}

TEST(Import, LoadsAPayrollIntoEitherEngineAndItLiquidatesAlike) {
  const ScratchFolder f;
  const PgTestDatabase db;
  const std::string file = f.path("imported.db");
  ASSERT_EQ(run_host({"init", "--db", file}).status, 0);
  ASSERT_EQ(run_host({"init", "--db", db.uri()}).status, 0);
  for (const auto& table : schema_tables()) {
    const std::string csv = f.path(std::string(table.name) + ".csv");
    write_file(csv, table_csv(base_payroll_database(), table));
    // Both engines read the very same CSV file, so a difference between them cannot come from the
    // input.
    for (const std::string& target : {file, db.uri()}) {
      const CommandResult r = run_host({"import", "--db", target, "--table", table.name, csv});
      EXPECT_EQ(r.status, 0) << table.name << ": " << r.err;
    }
  }
  const CommandResult base = run_host({"liquidate", "--db", base_payroll_database(), "--period", "2024-01"});
  ASSERT_EQ(base.status, 0) << base.err;
  for (const std::string& target : {file, db.uri()}) {
    const CommandResult r = run_host({"liquidate", "--db", target, "--period", "2024-01"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole output must match that of the payroll the CSV files were made from, so a change on
    // the way through text, in either engine, that reaches the printed figures shows up here.
    EXPECT_EQ(r.out, base.out) << target;
  }
  // The same file that was taken above is now refused, since neither --append nor --replace says
  // what to do with the rows already there.
  const CommandResult again = run_host({"import", "--db", db.uri(), "--table", "LIB", f.path("LIB.csv")});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("holds rows already"), std::string::npos) << again.err;
}

TEST(Import, NamesEveryBadCellAndWritesNothing) {
  const ScratchFolder f;
  const PgTestDatabase db;
  const std::string file = f.path("payroll.db");
  ASSERT_EQ(run_host({"init", "--db", file}).status, 0);
  ASSERT_EQ(run_host({"init", "--db", db.uri()}).status, 0);
  write_file(f.path("msp.csv"),
             "EMPLEADO,N_PRESTAMO,CMP,Cuota,Per_I,F_Prestamo,Clase\n"
             "E01,L-1,PERS,250.5,0,2023-03-01,A\n"
             "E01,L-2,PERS,1e999,30.5,2023-02-30,AV\n"
             "E02,,CASA,,3000000000,03/01/2023,P\n"
             "E-FAR-TOO-LONG-CODE-X,L-4,CASA,nan,,,A\n"
             "E03,L-5\n");
  for (const std::string& target : {file, db.uri()}) {
    const CommandResult r = run_host({"import", "--db", target, "--table", "MSP", f.path("msp.csv")});
    EXPECT_EQ(r.status, 1) << r.err;
    for (const char* fault :
         {"MSP (line 3) Cuota = '1e999': amount is not a finite number",
          "MSP (line 3) Per_I = '30.5': not a whole number", "MSP (line 3) F_Prestamo = '2023-02-30': no valid date",
          "MSP (line 3) Clase = 'AV': text of 2 bytes is longer than its field (at most 1)",
          "MSP (line 4) Cuota = '': an empty cell, not an amount",
          "MSP (line 4) Per_I = '3000000000': whole number beyond the LONG range",
          "MSP (line 4) F_Prestamo = '03/01/2023': not a date of the form 'YYYY-MM-DD'",
          "MSP (line 5) EMPLEADO = 'E-FAR-TOO-LONG-CODE-X': text of 21 bytes is longer than its "
          "field (at most 20)",
          "MSP (line 5) Cuota = 'nan': amount is not a finite number",
          "MSP (line 5) Per_I = '': an empty cell, not a whole number",
          "MSP (line 6): 2 fields where the header names 7",
          "MSP (line 1): no column Valor, which every row of MSP needs",
          "MSP (line 1): no column I, which every row of MSP needs", "13 faults"})
      EXPECT_NE(r.err.find(fault), std::string::npos) << fault << "\n" << r.err;
  }
  EXPECT_EQ(query_text(file, "SELECT count(*) FROM MSP"), "0\n");
  EXPECT_EQ(pg_query_text(db.uri(), "SELECT count(*) FROM MSP"), "0\n");
  write_file(f.path("unknown.csv"), "EMPLEADO,N_PRESTAMO,CMP,Color\nE01,L-1,PERS,red\n");
  const CommandResult unknown = run_host({"import", "--db", db.uri(), "--table", "MSP", f.path("unknown.csv")});
  // A column that the table does not have gives status 2, unlike a missing column, which is listed
  // among the faults of the data with status 1.
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("has no column 'Color'"), std::string::npos) << unknown.err;
}

TEST(ServerUri, APasswordShowsInNoMessage) {
  const PgTestDatabase db;
  // The test server trusts its connections: a password is taken and not asked for.
  const std::string base = pg_server_uri(db.name());
  const std::string with_password =
      "postgresql://" + base.substr(13, base.find('@') - 13) + ":s3cret-W0rd" + base.substr(base.find('@'));
  // This first run must succeed, so it shows the URI in an ordinary message, with *** in the
  // password's place.
  const CommandResult demo = run_host({"demo", "--db", with_password, "--employees", "5"});
  ASSERT_EQ(demo.status, 0) << demo.err;
  EXPECT_NE(demo.out.find(":***@"), std::string::npos) << demo.out;
  // The second place where a URI can carry a password is its query part. The database does not
  // exist, so every command fails on connecting and has an error to report about this URI.
  const std::string no_database = base.substr(0, base.rfind('/')) + "/no_such_database?password=s3cret-W0rd";
  for (const auto& uri : {with_password, no_database}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"liquidate", "--db", uri, "--period", "2099-01", "--commit"},
          std::vector<std::string>{"init", "--db", uri}, std::vector<std::string>{"demo", "--db", uri},
          std::vector<std::string>{"copy", "--from", uri, "--to", uri}}) {
      const CommandResult r = run_host(args);
      // Just the missing database has a fixed outcome. With the other URI a command may succeed or
      // be refused, as demo is on a database that is already filled, and the search for the
      // password below holds for both.
      if (uri == no_database) {
        EXPECT_NE(r.status, 0) << args[0];
        EXPECT_NE(r.err.find("password=***"), std::string::npos) << args[0] << ":\n" << r.err;
      }
      EXPECT_EQ((r.out + r.err).find("s3cret-W0rd"), std::string::npos) << args[0] << ":\n" << r.out << r.err;
    }
  }
}

}  // namespace
}  // namespace cuopr::refhost::testing
