// The JSON rows of a liquidation carry every code as it is stored: employee codes in a Windows
// code page (no UTF-8) come out as {"hex": ...} and stay apart, where a replacement character
// would have made them alike; a code that is UTF-8 stays a string; the CSV keeps the bytes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host_command.h"
#include "refhost/text/json_text.h"

namespace cuopr::refhost::testing {
namespace {

TEST(JsonRows, CodesThatAreNoUtf8StayApartAndReadBack) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db");
  ASSERT_EQ(run_host({"init", "--db", db}).status, 0);
  run_sql(db,
          "INSERT INTO TNM VALUES ('M', 30, 1000, 30); INSERT INTO CPR VALUES ('P1', 'M', '2024-01-01', '2024-01-31');"
          "INSERT INTO CMP (CMP, CPTO_K) VALUES ('C', 'K01');"
          "INSERT INTO VARIABLES VALUES ('K01', 'MSP:BaseDev', 'S');"
          "CREATE TEMP TABLE codes (code TEXT);"
          "INSERT INTO codes VALUES (CAST(X'C93031' AS TEXT)), (CAST(X'CA3031' AS TEXT)), ('É01');"
          "INSERT INTO MSP (EMPLEADO, N_PRESTAMO, CMP, Clase, Cuota) SELECT code, 'L-1', 'C', 'X', 10 FROM codes;"
          "INSERT INTO HSL SELECT code, 1000 FROM codes;"
          "INSERT INTO BALANCES SELECT code, 'L-1', 'K01', 100 FROM codes;");
  const CommandResult json = run_host({"liquidate", "--db", db, "--period", "P1", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto rows = nlohmann::json::parse(json.out);
  ASSERT_EQ(rows.size(), 3u) << json.out;
  std::vector<std::string> employees;
  for (const auto& row : rows) employees.push_back(text_of_json(row["employee"]).value());
  EXPECT_EQ(employees, (std::vector<std::string>{"É01",
                                                 "\xc9"
                                                 "01",
                                                 "\xca"
                                                 "01"}));
  EXPECT_EQ(rows[1]["employee"], nlohmann::json::parse(R"({"hex": "c93031"})"));
  EXPECT_EQ(rows[2]["employee"], nlohmann::json::parse(R"({"hex": "ca3031"})"));
  EXPECT_EQ(rows[0]["employee"], "É01");

  const CommandResult csv = run_host({"liquidate", "--db", db, "--period", "P1"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "employee,loan,concept,amount,payable\nÉ01,L-1,K01,10,10.00\n\xc9"
            "01,L-1,K01,10,10.00\n\xca"
            "01,L-1,K01,10,10.00\n");
}

}  // namespace
}  // namespace cuopr::refhost::testing
