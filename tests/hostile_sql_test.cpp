// Employee codes and loan numbers made to break a statement: quotes, a statement of their
// own, backslashes, percent signs, the longest texts that fit. On a real SQLite file, the
// module's statement reads exactly that employee's and loan's movements, and the file is the
// same afterwards, byte for byte.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include <gtest/gtest.h>

#include "host/host_records.h"
#include "refhost/session/module_loader.h"
#include "refhost/store/sqlite/sqlite_answers.h"

namespace cuopr::refhost {
namespace {

namespace fs = std::filesystem;

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const std::vector<std::pair<std::string, std::string>> kHostileLoans = {
    {"O'Brien", "L'1"},
    {"'; DROP TABLE LIB;--", "1' OR '1'='1'; DELETE FROM LIB; --"},
    {"back\\slash\\", "L\\'x"},
    {"100%", "%"},
    {"_", "L_"},
    {"''''''''''''''''''''", std::string(56, '\'')},
    {std::string(20, 'E'), std::string(56, 'L')},
    {"E1 ", "L1"},  // a trailing blank counts: not the movements of "E1"
};

// Each hostile loan's movements total its place in the list (1, 2, ...); the plain loan E1/L1
// has 1000. With an installment of 1000 and a balance of 1000, the movement cap leaves a
// capital row of 1000 less the total that the statement read.
TEST(HostileSql, StatementReadsExactlyTheLoansMovementsAndChangesNothing) {
  const fs::path path = fs::temp_directory_path() / ("cuopr_hostile_" + std::to_string(::getpid()) + ".db");
  fs::remove(path);
  {
    Database db(path.string(), true);
    create_schema(db);
    Statement movement(db.handle(),
                       "INSERT INTO LIB (EMPLEADO, N_PRESTAMO, FECHA, Valor, Abono, Marca) "
                       "VALUES (?1, ?2, '2024-01-05', ?3, 0, 'X')");
    Statement salary(db.handle(), "INSERT OR REPLACE INTO HSL (EMPLEADO, Base) VALUES (?1, 1000)");
    Statement balance(db.handle(),
                      "INSERT INTO BALANCES (EMPLEADO, N_PRESTAMO, CONCEPTO, Saldo) VALUES (?1, ?2, 'K1', 1000)");
    auto add = [&](std::string_view employee, std::string_view loan, double total) {
      movement.reset();
      movement.bind(1, employee).bind(2, loan).bind(3, total);
      movement.step();
      salary.reset();
      salary.bind(1, employee);
      salary.step();
      balance.reset();
      balance.bind(1, employee).bind(2, loan);
      balance.step();
    };
    for (std::size_t i = 0; i < kHostileLoans.size(); ++i)
      add(kHostileLoans[i].first, kHostileLoans[i].second, static_cast<double>(i + 1));
    add("E1", "L1", 1000.0);
  }
  const std::string before = file_bytes(path);
  const ModuleEntry entry = load_module(CUOPR_MODULE_PATH);

  Database db(path.string(), false);
  SqliteAnswers answers(db.handle());
  for (std::size_t i = 0; i < kHostileLoans.size(); ++i) {
    const auto& [employee, loan] = kHostileLoans[i];
    ASSERT_LE(employee.size(), 20u);
    ASSERT_LE(loan.size(), 56u);
    HostSession session(answers);
    ThreadRecords& r = thread_records();
    r = ThreadRecords{};
    const RecordBytes msp_record{r.msp.data(), CUOPR_MSP_SIZE}, cmp_record{r.cmp.data(), CUOPR_CMP_SIZE};
    write_nul_text(msp_record, msp::EMPLEADO.offset, msp::EMPLEADO.width, employee);
    write_nul_text(msp_record, msp::N_PRESTAMO.offset, msp::N_PRESTAMO.width, loan);
    write_real(msp_record, msp::Cuota, 100.0);
    write_nul_text(cmp_record, cmp::CPTO_K.offset, cmp::CPTO_K.width, "K1");
    {
      HostSession::Binding binding(session);
      entry();
    }
    ASSERT_EQ(session.recorded.stop_prompts.size(), 0u) << employee << ": " << session.recorded.sql.at(0);
    ASSERT_EQ(session.recorded.queue.size(), 1u) << employee;
    const RecordBytes row{session.recorded.queue[0].data(), CUOPR_TAB_N_SIZE};
    EXPECT_EQ(read_real(row, tab_n::TN_Valor), 1000.0 - static_cast<double>(i + 1)) << employee << " / " << loan;
  }
  EXPECT_EQ(file_bytes(path), before);
  fs::remove(path);
}

}  // namespace
}  // namespace cuopr::refhost
