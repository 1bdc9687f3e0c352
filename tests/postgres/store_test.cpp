// The PostgreSQL store itself: every store opened from the run's shared address reads the
// run's snapshot, whatever is committed after it; the commit finds every change made since
// that snapshot (an insert, a delete, an update, an update in a savepoint of a transaction that
// began before the snapshot) and none where there is none (a VACUUM FREEZE, a table outside
// the schema); the module's statement runs read-only, as one server-side prepared statement
// for each form of its text, and a statement that fails leaves the next ones their snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "host/host_records.h"
#include "host_command.h"
#include "pg_server.h"
#include "refhost/session/lib_layout.h"
#include "refhost/store/store.h"

namespace cuopr::refhost::testing {
namespace {

struct ServerPayroll {
  PgTestDatabase db;
  ServerPayroll() {
    const CommandResult copied = run_host({"copy", "--from", base_payroll_database(), "--to", db.uri()});
    if (copied.status != 0) throw std::runtime_error(copied.err);
  }
};

// The rows that a statement on LIB gives, as "Marca|Valor" lines.
std::string lib_rows(HostAnswers& answers, const std::string& statement) {
  std::string error, driver_error;
  if (!answers.lib_execute(statement, error, driver_error)) return "failed: " + error;
  std::string text;
  std::array<std::uint8_t, CUOPR_LIB_SIZE> buffer{};
  while (answers.lib_fetch(buffer.data(), CUOPR_LIB_SIZE)) {
    const RecordBytes r{buffer.data(), CUOPR_LIB_SIZE};
    text += std::string(read_nul_text(r, lib_layout::Marca.offset, lib_layout::Marca.width)) + "|" +
            std::to_string(read_real(r, lib_layout::Valor)) + "\n";
  }
  return text;
}

const std::string kE01Movements = "Select * from LIB  WHERE  LIB.EMPLEADO = 'E01' ORDER BY LIB.FECHA";

TEST(PostgresStore, StoresOpenedFromTheSharedAddressReadTheRunsSnapshot) {
  const ServerPayroll p;
  const std::unique_ptr<Store> run = open_store({p.db.uri(), true, {}, {}});
  pg_run_sql(p.db.uri(),
             "UPDATE BALANCES SET Saldo = 1; UPDATE HSL SET Base = 2; "
             "INSERT INTO LIB VALUES ('E01', 'L-1', '2024-01-11', 999, 0, 'NEW')");
  const std::unique_ptr<Store> worker = open_store(run->shared_address());
  HostAnswers& answers = worker->answers();
  EXPECT_EQ(answers.balance("E01", "L-1", "K01"), 5100.0);
  EXPECT_EQ(answers.salary_base("E01"), 3000.0);
  EXPECT_EQ(lib_rows(answers, kE01Movements), "X|100.000000\nX|300.000000\n");
  // A store of its own sees what is committed.
  const std::unique_ptr<Store> later = open_store({p.db.uri(), true, {}, {}});
  EXPECT_EQ(later->answers().balance("E01", "L-1", "K01"), 1.0);
}

TEST(PostgresStore, TheModulesStatementRunsReadOnlyAndAFailureKeepsTheSnapshot) {
  const ServerPayroll p;
  const std::unique_ptr<Store> run = open_store({p.db.uri(), true, {}, {}});
  const std::unique_ptr<Store> worker = open_store(run->shared_address());
  HostAnswers& answers = worker->answers();
  pg_run_sql(p.db.uri(), "DELETE FROM LIB");
  EXPECT_NE(lib_rows(answers, "DELETE FROM LIB").find("read-only transaction"), std::string::npos);
  EXPECT_NE(lib_rows(answers, "Select * from LIB; DELETE FROM LIB").find("failed: "), std::string::npos);
  EXPECT_NE(lib_rows(answers, std::string("Select * from LIB WHERE LIB.EMPLEADO = 'E0") + '\0' + "' ").find("NUL byte"),
            std::string::npos);
  EXPECT_NE(lib_rows(answers, "Select * from NO_SUCH_TABLE").find("does not exist"), std::string::npos);
  // The failures began the transaction again on the run's snapshot: the rows deleted since are there.
  EXPECT_EQ(lib_rows(answers, kE01Movements), "X|100.000000\nX|300.000000\n");
  EXPECT_EQ(answers.balance("E01", "L-1", "K01"), 5100.0);
}

TEST(PostgresStore, StatementsThatDifferInTheirLiteralsShareOnePreparedStatement) {
  const ServerPayroll p;
  const std::unique_ptr<Store> run = open_store({p.db.uri(), true, {}, {}});
  const std::unique_ptr<Store> worker = open_store(run->shared_address());
  HostAnswers& answers = worker->answers();
  const std::string form = "Select * from LIB  WHERE  LIB.EMPLEADO = '";
  EXPECT_EQ(lib_rows(answers, form + "E01' ORDER BY LIB.FECHA"), "X|100.000000\nX|300.000000\n");
  EXPECT_EQ(lib_rows(answers, form + "E03' ORDER BY LIB.FECHA"), "|200.000000\n");
  EXPECT_EQ(lib_rows(answers, form + "E03'' OR ''1''=''1' ORDER BY LIB.FECHA"), "");
  // The connection's own prepared statements, read through the statement on LIB itself.
  EXPECT_EQ(
      lib_rows(answers, "SELECT name AS Marca FROM pg_prepared_statements WHERE name LIKE 'cuopr_lib%' ORDER BY name"),
      "cuopr_lib_1|0.000000\ncuopr_lib_2|0.000000\n");
}

struct Change {
  const char* name;
  const char* sql;
  bool changed;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class ChangeCheck : public ::testing::TestWithParam<Change> {};

TEST_P(ChangeCheck, TheCommitFindsWhatChangedSinceTheSnapshot) {
  const ServerPayroll p;
  const std::unique_ptr<Store> run = open_store({p.db.uri(), false, {}, {}});
  pg_run_sql(p.db.uri(), GetParam().sql);
  if (GetParam().changed)
    EXPECT_THROW(run->begin_commit({"2024-01", std::nullopt}, {}), StoreChanged);
  else
    EXPECT_NO_THROW(run->begin_commit({"2024-01", std::nullopt}, {}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangeCheck,
    ::testing::Values(
        Change{"insert", "INSERT INTO LIB VALUES ('E09', 'L-9', NULL, 1, 0, 'X')", true},
        Change{"delete", "DELETE FROM HSL WHERE EMPLEADO = 'E02'", true},
        Change{"update", "UPDATE MSP SET Cuota = Cuota WHERE N_PRESTAMO = 'L-3'", true},
        Change{"update_of_results", "INSERT INTO RESULTS VALUES ('2023-12', 'E01', 'L-1', 1, 'K01', 1, 100)", true},
        Change{"delete_and_insert_of_the_same_row",
               "DELETE FROM CPR; INSERT INTO CPR VALUES ('2024-01', 'MEN', '2024-01-01', '2024-01-31')", true},
        Change{"a_table_outside_the_schema", "CREATE TABLE notes (t text); INSERT INTO notes VALUES ('x')", false},
        Change{"vacuum_freeze", "VACUUM FREEZE", false}, Change{"nothing", "SELECT 1", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A transaction that began before the snapshot and changed a row in a savepoint (so under the
// transaction id of its subtransaction) commits after it.
TEST(ChangeCheckOfAnEarlierTransaction, FindsARowChangedInASavepoint) {
  const ServerPayroll p;
  HeldConnection early(p.db.uri());
  early.run("BEGIN; SAVEPOINT s; UPDATE BALANCES SET Saldo = Saldo + 1 WHERE N_PRESTAMO = 'L-2'; RELEASE s");
  const std::unique_ptr<Store> run = open_store({p.db.uri(), false, {}, {}});
  early.run("COMMIT");
  EXPECT_THROW(run->begin_commit({"2024-01", std::nullopt}, {}), StoreChanged);
}

}  // namespace
}  // namespace cuopr::refhost::testing
