// The case database hands the module exactly the amounts of the case: every amount that
// reaches the module through the store reads back bit for bit, -0.0 and the smallest
// subnormal included.
#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "refhost/cases/case_file.h"
#include "refhost/cases/case_store.h"

namespace cuopr::refhost {
namespace {

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

double stored(Database& db, const char* query) {
  Statement s(db.handle(), query);
  EXPECT_TRUE(s.step()) << query;
  return column_amount(s.get(), 0);
}

TEST(CaseStore, AmountsReachTheStoreBitForBit) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  for (const double amount : {-0.0, 0.0, 2000.0, -3.0, tiny, 1e308}) {
    Case c = parse_case(nlohmann::json::parse(R"({"MSP": {"EMPLEADO": "E", "N_PRESTAMO": "L"},
        "LIB": [{"EMPLEADO": "E", "N_PRESTAMO": "L", "FECHA": "2023-01-10", "Marca": "X"}]})"));
    c.salary_base = amount;
    c.balances = {{"K01", amount}};
    (*c.lib)[0].Valor = amount;
    (*c.lib)[0].Abono = amount;
    Database db(":memory:", true);
    load_case(db, c);
    EXPECT_EQ(bits(stored(db, "SELECT Base FROM HSL")), bits(amount)) << amount;
    EXPECT_EQ(bits(stored(db, "SELECT Saldo FROM BALANCES")), bits(amount)) << amount;
    EXPECT_EQ(bits(stored(db, "SELECT Valor FROM LIB")), bits(amount)) << amount;
    EXPECT_EQ(bits(stored(db, "SELECT Abono FROM LIB")), bits(amount)) << amount;
  }
}

}  // namespace
}  // namespace cuopr::refhost
