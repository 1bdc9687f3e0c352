// import on an SQLite file: a field that is not written as CSV writes it, and two rows of one
// key, are refused with their lines (status 1, bad data), and nothing is loaded. The table of
// spreadsheet files: what each gives, nothing written when it is refused, and a payroll that
// liquidates when it is taken. Every bad payroll of the run's own table (bad_databases.json)
// that CSV can write is refused as files. A folder of a month's files goes in as one
// transaction, or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../import/spreadsheet_cases.h"
#include "host_command.h"
#include "refhost/store/sqlite/database.h"

#include <sqlite3.h>

#include <cstdio>
#include <nlohmann/json.hpp>

namespace cuopr::refhost::testing {
namespace {

struct ImportCase {
  const char* table;
  std::string csv;
  std::vector<std::string> faults;
};

const ImportCase kRefused[] = {
    {"HSL", "EMPLEADO,Base\nM\"E\"N,1\n", {"HSL (line 2, column 2: a quote inside a field that is not in quotes"}},
    {"HSL", "EMPLEADO,Base\n\"ME\"N,1\n", {"HSL (line 2, column 5: text after the closing quote"}},
    {"HSL", "EMPLEADO,Base\n\"ME\" ,1\n", {"HSL (line 2, column 5: text after the closing quote"}},
    {"HSL", "EMPLEADO,Base\nE1,1\n\"E2,2\n", {"HSL (line 3, column 1: a quoted field that does not end"}},
    {"HSL", "EMPLEADO,Base\nE1,1\rE2,2\n", {"HSL (line 2, column 5: a carriage return that does not end a line"}},
    {"HSL", "EMPLEADO,\"Base\"x\nE1,1\n", {"HSL (line 1, column 16: text after the closing quote"}},
    {"HSL", "EMPLEADO,Base\nE1,1\nE2,2\nE1,3\n", {"HSL (line 4): EMPLEADO = 'E1' again, which line 2 holds already"}},
    {"HSL",
     "EMPLEADO,Base\n\"E1\",1\n\"E\n1\",2\nE1,3\n",
     {"HSL (line 5): EMPLEADO = 'E1' again, which line 2 holds already"}},
    {"BALANCES",
     "EMPLEADO,N_PRESTAMO,CONCEPTO,Saldo\nE1,L1,K,1\nE1,L1,I,2\nE1,L1,K,3\nE1,L1,K,4\n",
     {"BALANCES (line 4): EMPLEADO = 'E1', N_PRESTAMO = 'L1', CONCEPTO = 'K' again, which line 2 holds already",
      "BALANCES (line 5): EMPLEADO = 'E1', N_PRESTAMO = 'L1', CONCEPTO = 'K' again, which line 2 holds already"}},
    {"VARIABLES",
     "NOMBRE,CONCEPTO,VALOR\nX,K,1\nX,K,2\n",
     {"VARIABLES (line 3): CONCEPTO = 'K', NOMBRE = 'X' again, which line 2 holds already"}},
    {"HSL", "EMPLEADO,Base\nE1,1\nE2,-0.0\n", {"HSL.Base = -0.0, which an SQLite REAL column keeps as 0"}},
    {"MSP",
     "EMPLEADO,N_PRESTAMO,CMP\nE1,L1,PERS\nE1,L2,PERS\nE1,L1,CASA\n",
     {"MSP (line 4): EMPLEADO = 'E1', N_PRESTAMO = 'L1' again, which line 2 holds already"}},
};

TEST(Import, AFieldNotWrittenAsCsvOrAKeyHeldTwiceIsRefusedByLine) {
  for (const auto& c : kRefused) {
    const ScratchFolder f;
    const std::string db = f.path("payroll.db"), csv = f.path("in.csv");
    ASSERT_EQ(run_host({"init", "--db", db}).status, 0);
    write_file(csv, c.csv);
    const CommandResult r = run_host({"import", "--db", db, "--table", c.table, csv});
    EXPECT_EQ(r.status, 1) << c.csv << "\n" << r.err;
    for (const auto& fault : c.faults)
      EXPECT_NE(r.err.find("cuopr-host import: bad data: " + fault), std::string::npos) << fault << "\n" << r.err;
    EXPECT_NE(r.err.find("nothing was imported"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("UNIQUE"), std::string::npos) << r.err;  // not the engine's words
    EXPECT_EQ(query_text(db, std::string("SELECT count(*) FROM ") + c.table), "0\n") << c.csv;
  }
}

TEST(Import, FieldsWrittenAsCsvWritesThemAreLoadedAsTheyAre) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db"), csv = f.path("in.csv");
  ASSERT_EQ(run_host({"init", "--db", db}).status, 0);
  write_file(csv, "EMPLEADO,Base\r\n\"M\"\"E\"\"N\",1\r\n\" ME \",2\r\n\"M,E\",3\r\nME ,4");
  const CommandResult r = run_host({"import", "--db", db, "--table", "HSL", csv});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(query_text(db, "SELECT '[' || EMPLEADO || ']', Base FROM HSL ORDER BY Base"),
            "[M\"E\"N]|1\n[ ME ]|2\n[M,E]|3\n[ME ]|4\n");
}

// Every row of every table of the payroll, in rowid order.
std::string all_rows(const std::string& db) {
  std::string text;
  for (const char* table : {"TNM", "CPR", "CMP", "MSP", "HSL", "VARIABLES", "SYSTEM_VARIABLES", "BALANCES", "LIB"})
    text += std::string(table) + ":\n" + query_text(db, std::string("SELECT * FROM ") + table + " ORDER BY rowid");
  return text;
}

std::string copy_of_base_payroll(const ScratchFolder& f) {
  const std::string db = f.path("payroll.db");
  write_file(db, read_file(base_payroll_database()));
  return db;
}

TEST(Import, SpreadsheetFilesGiveWhatTheTableSaysAndWhatIsTakenLiquidates) {
  for (const auto& c : spreadsheet_cases()) {
    SCOPED_TRACE(c.name);
    const ScratchFolder f;
    const std::string db = copy_of_base_payroll(f);
    const std::string before = all_rows(db);
    const CommandResult r = run_host(import_arguments(c, db, spreadsheet_file(c, f)));
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const auto& words : c.out) EXPECT_NE(r.out.find(words), std::string::npos) << words << "\n" << r.out;
    for (const auto& words : c.err) EXPECT_NE(r.err.find(words), std::string::npos) << words << "\n" << r.err;
    if (r.status != 0) {
      EXPECT_EQ(all_rows(db), before);
      continue;
    }
    for (const auto& [query, rows] : c.checks) EXPECT_EQ(query_text(db, query), rows) << query;
    const CommandResult run = run_host({"liquidate", "--db", db, "--period", "2024-01"});
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

TEST(Import, AFolderOfAMonthsFilesGoesInAsOneTransactionInTheOrderOfTheKeys) {
  const ScratchFolder f;
  const std::string db = copy_of_base_payroll(f);
  std::filesystem::create_directory(f.path("month"));
  // A loan of a new concept set, and the new period of a new payroll type: each file names keys
  // of another, which go in first whatever the files' order in the folder.
  write_file(f.path("month/msp.csv"),
             "EMPLEADO,N_PRESTAMO,CMP,F_Prestamo,Valor,Clase,I,Cuota\nE02,L-8,AUTO,2024-01-20,3000,A,12,150\n");
  write_file(f.path("month/CMP.csv"), "CMP,CPTO_K,CPTO_I,CPTO_A\nAUTO,K05,I05,\n");
  write_file(f.path("month/CPR.csv"), "PERIODO,TNM,F_Ini,F_Fin\n2024-02,QUIN,2024-02-01,2024-02-15\n");
  write_file(f.path("month/TNM.csv"), "TNM,Divisor,Factor,Dias_Max\nQUIN,15,1000,15\n");
  write_file(f.path("month/LIB.csv"), "EMPLEADO,N_PRESTAMO,FECHA,Valor,Abono,Marca\nE02,L-8,2024-02-03,3000,0,X\n");
  write_file(f.path("month/notes.txt"), "not a table\n");
  const std::string before = all_rows(db);

  // A fault in the last file: nothing of the others either.
  write_file(f.path("month/BALANCES.csv"), "EMPLEADO,N_PRESTAMO,CONCEPTO,Saldo\nE02,L-8,K05,x\n");
  const CommandResult refused = run_host({"import", "--db", db, "--folder", f.path("month"), "--append"});
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find("BALANCES (line 2) Saldo = 'x': a text that is no number"), std::string::npos)
      << refused.err;
  EXPECT_EQ(all_rows(db), before);

  write_file(f.path("month/BALANCES.csv"), "EMPLEADO,N_PRESTAMO,CONCEPTO,Saldo\nE02,L-8,K05,3000\n");
  write_file(f.path("month/Other.csv"), "A\n1\n");
  const CommandResult other = run_host({"import", "--db", db, "--folder", f.path("month"), "--append"});
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.err.find("Other.csv names no table of the host's schema"), std::string::npos) << other.err;
  std::filesystem::remove(f.path("month/Other.csv"));
  const CommandResult both =
      run_host({"import", "--db", db, "--folder", f.path("month"), "--table", "LIB", f.path("month/LIB.csv")});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("name no --table or file with it"), std::string::npos) << both.err;

  const CommandResult r = run_host({"import", "--db", db, "--folder", f.path("month"), "--append"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_LT(r.out.find("into TNM"), r.out.find("into CPR")) << r.out;
  EXPECT_LT(r.out.find("into CMP"), r.out.find("into MSP")) << r.out;
  const CommandResult run = run_host({"liquidate", "--db", db, "--period", "2024-02"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("E02,L-8,"), std::string::npos) << run.out;
}

// A table of a database file as CSV, each value as its text: a REAL at 17 digits (inf, nan as
// such), NULL as an empty cell, a text's bytes (quoted where CSV needs it).
std::string table_as_csv(const std::string& db, const std::string& table) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(h, ("SELECT * FROM " + table).c_str(), -1, &s, nullptr);
  std::string csv;
  for (int c = 0; c < sqlite3_column_count(s); ++c) csv += (c == 0 ? "" : ",") + std::string(sqlite3_column_name(s, c));
  csv += "\n";
  while (sqlite3_step(s) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(s); ++c) {
      if (c > 0) csv += ',';
      if (sqlite3_column_type(s, c) == SQLITE_FLOAT) {
        char number[32];
        std::snprintf(number, sizeof number, "%.17g", sqlite3_column_double(s, c));
        csv += number;
        continue;
      }
      if (sqlite3_column_type(s, c) == SQLITE_NULL) continue;
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, c));
      const std::string text(bytes == nullptr ? "" : bytes, static_cast<std::size_t>(sqlite3_column_bytes(s, c)));
      if (text.find_first_of(",\"\n\r") == std::string::npos) {
        csv += text;
        continue;
      }
      csv += '"';
      for (const char ch : text) csv += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      csv += '"';
    }
    csv += "\n";
  }
  sqlite3_finalize(s);
  sqlite3_close(h);
  return csv;
}

TEST(Import, RefusesTheFilesOfEveryPayrollThatTheRunsCheckRefuses) {
  // What a CSV file cannot write (a BLOB, NULL in a text, which an empty cell writes as the empty
  // text, a table's declared type or its absence), and what is no fault of the data (an amount
  // that the module's arithmetic takes past the finite), stays out.
  const std::set<std::string> not_in_csv = {"employee_code_a_blob",
                                            "movement_mark_a_blob",
                                            "employee_code_null",
                                            "system_variable_null",
                                            "interest_overflows_to_infinity",
                                            "totals_overflow_to_infinity",
                                            "two_salary_records_under_a_partial_unique_index"};
  const auto export_and_import = [](const ScratchFolder& f, const std::string& from) {
    std::filesystem::create_directories(f.path("files"));
    for (const char* table : {"TNM", "CPR", "CMP", "MSP", "HSL", "VARIABLES", "SYSTEM_VARIABLES", "BALANCES", "LIB"})
      write_file(f.path(std::string("files/") + table + ".csv"), table_as_csv(from, table));
    const std::string db = f.path("imported.db");
    if (run_host({"init", "--db", db}).status != 0) throw std::runtime_error("init failed");
    return std::pair{db, run_host({"import", "--db", db, "--folder", f.path("files")})};
  };
  {
    // The clean payroll's files go in, and liquidate as the payroll does.
    const ScratchFolder f;
    const auto [db, r] = export_and_import(f, base_payroll_database());
    ASSERT_EQ(r.status, 0) << r.err;
    const CommandResult base = run_host({"liquidate", "--db", base_payroll_database(), "--period", "2024-01"});
    EXPECT_EQ(run_host({"liquidate", "--db", db, "--period", "2024-01"}).out, base.out);
  }
  const auto cases = nlohmann::json::parse(read_file(CUOPR_LIQUIDATION_DATA_DIR "/bad_databases.json"));
  for (const auto& e : cases) {
    const std::string sql = e.value("sql", "");
    const std::string name = e.at("name");
    if (sql.empty() || not_in_csv.count(name) != 0 || sql.find("ALTER") != std::string::npos ||
        sql.find("DROP") != std::string::npos)
      continue;
    SCOPED_TRACE(name);
    const ScratchFolder f;
    const std::string bad = copy_of_base_payroll(f);
    if (e.value("without_constraints", false))
      run_sql(bad, read_file(CUOPR_LIQUIDATION_DATA_DIR "/without_constraints.sql"));
    run_sql(bad, sql);
    const auto [db, r] = export_and_import(f, bad);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(query_text(db, "SELECT count(*) FROM MSP"), "0\n");
  }
}

TEST(Import, WaitsForALockAsACommitDoesAndThenWritesNothing) {
  const ScratchFolder f;
  const std::string db = copy_of_base_payroll(f);
  const std::string before = all_rows(db);
  write_file(f.path("HSL.csv"), "EMPLEADO,Base\nE04,100\n");
  {
    Database other(db, false);
    other.exec("BEGIN IMMEDIATE");
    const CommandResult r =
        run_host({"import", "--db", db, "--table", "HSL", "--append", "--lock-wait", "1", f.path("HSL.csv")});
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_NE(r.err.find("nothing was imported"), std::string::npos) << r.err;
    other.exec("ROLLBACK");
  }
  EXPECT_EQ(all_rows(db), before);
  EXPECT_EQ(run_host({"import", "--db", db, "--table", "HSL", "--append", f.path("HSL.csv")}).status, 0);
}

}  // namespace
}  // namespace cuopr::refhost::testing
