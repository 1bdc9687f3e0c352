// import on an SQLite file: a field that is not written as CSV writes it, and two rows of one
// key, are refused with their lines (status 1, bad data), and nothing is loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_command.h"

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

}  // namespace
}  // namespace cuopr::refhost::testing
