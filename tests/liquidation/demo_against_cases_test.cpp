// The liquidation of the demo payroll against cuopr-host's case runner: for every loan, a
// case is built from the loan's rows of the database (its records, what the routines would
// answer, its movements), through the case format, and run on a database of its own. The
// liquidation must give each loan exactly the case's rows, its trace lines in loan order, and
// (with --commit) write back the MSP:F_Ult_Int and MSP:Per_I that the case leaves.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <set>

#include "host_command.h"
#include "refhost/cases/case_file.h"
#include "refhost/cases/run_case.h"

namespace cuopr::refhost::testing {
namespace {

using nlohmann::json;

constexpr std::size_t kEmployees = 300;

// Read-only access to the demo database, as plain SQL, apart from the host's own reader.
class Rows {
public:
  explicit Rows(const std::string& path) { sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr); }
  ~Rows() { sqlite3_close(db_); }
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  // Each row as an object of its columns: REAL as numbers, TEXT as texts, NULL as null.
  std::vector<json> all(const std::string& sql, const std::vector<std::string>& texts = {}) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    for (std::size_t i = 0; i < texts.size(); ++i)
      sqlite3_bind_text(s, static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
    std::vector<json> out;
    while (sqlite3_step(s) == SQLITE_ROW) {
      json row = json::object();
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const std::string name = sqlite3_column_name(s, c);
        switch (sqlite3_column_type(s, c)) {
          case SQLITE_INTEGER: row[name] = sqlite3_column_int64(s, c); break;
          case SQLITE_FLOAT: row[name] = sqlite3_column_double(s, c); break;
          case SQLITE_TEXT: row[name] = reinterpret_cast<const char*>(sqlite3_column_text(s, c)); break;
          default: row[name] = nullptr;
        }
      }
      out.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    return out;
  }

private:
  sqlite3* db_ = nullptr;
};

std::string clipped(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A REAL column as the case format takes it: a whole number stored as INTEGER is still an amount.
json amount(const json& v) { return v.is_number() ? json(v.get<double>()) : v; }

json case_of(Rows& db, const json& loan, const std::string& period) {
  const std::string employee = loan["EMPLEADO"], number = loan["N_PRESTAMO"];
  json c;
  c["MSP"] = {{"EMPLEADO", employee},
              {"N_PRESTAMO", number},
              {"F_Prestamo", loan["F_Prestamo"]},
              {"Valor", amount(loan["Valor"])},
              {"Valor_P", amount(loan["Valor_P"])},
              {"Clase", loan["Clase"]},
              {"I", amount(loan["I"])},
              {"Per_I", loan["Per_I"]},
              {"F_Ult_Int", loan["F_Ult_Int"]},
              {"Cuota", amount(loan["Cuota"])},
              {"Porc_Cargo", amount(loan["Porc_Cargo"])},
              {"Base_Dias", loan["Base_Dias"]}};
  const json set = db.all("SELECT * FROM CMP WHERE CMP = ?1", {loan["CMP"]}).at(0);
  c["CMP"] = {{"CPTO_K", set["CPTO_K"]},
              {"CPTO_I", set["CPTO_I"]},
              {"AjusteSld", amount(set["AjusteSld"])},
              {"CPTO_A", set["CPTO_A"]},
              {"Valor_Min", amount(set["Valor_Min"])}};
  const json cpr = db.all("SELECT * FROM CPR WHERE PERIODO = ?1", {period}).at(0);
  c["CPR"] = {{"F_Ini", cpr["F_Ini"]}, {"F_Fin", cpr["F_Fin"]}};
  const json tnm = db.all("SELECT * FROM TNM WHERE TNM = ?1", {cpr["TNM"]}).at(0);
  c["TNM"] = {
      {"Divisor", amount(tnm["Divisor"])}, {"Factor", amount(tnm["Factor"])}, {"Dias_Max", amount(tnm["Dias_Max"])}};
  const auto salary = db.all("SELECT Base FROM HSL WHERE EMPLEADO = ?1", {employee});
  c["HSL"] = salary.empty() ? json(nullptr) : json{{"Base", amount(salary[0]["Base"])}};
  json variables = json::object();
  for (const std::string& code : {clipped(set["CPTO_K"]), clipped(set["CPTO_I"])})
    for (const auto& v : db.all("SELECT NOMBRE, VALOR FROM VARIABLES WHERE CONCEPTO = ?1", {code}))
      variables[code][v["NOMBRE"].get<std::string>()] = v["VALOR"];
  c["variables"] = variables;
  json system = json::object();
  for (const auto& v : db.all("SELECT NOMBRE, VALOR FROM SYSTEM_VARIABLES"))
    system[v["NOMBRE"].get<std::string>()] = v["VALOR"];
  c["system_variables"] = system;
  json balances = json::object();
  for (const auto& b :
       db.all("SELECT CONCEPTO, Saldo FROM BALANCES WHERE EMPLEADO = ?1 AND N_PRESTAMO = ?2", {employee, number}))
    balances[b["CONCEPTO"].get<std::string>()] = amount(b["Saldo"]);
  c["balances"] = balances;
  json lib = json::array();
  for (auto m : db.all("SELECT EMPLEADO, N_PRESTAMO, FECHA, Valor, Abono, Marca FROM LIB "
                       "WHERE EMPLEADO = ?1 AND N_PRESTAMO = ?2 ORDER BY FECHA, rowid",
                       {employee, number})) {
    m["Valor"] = amount(m["Valor"]);
    m["Abono"] = amount(m["Abono"]);
    lib.push_back(m);
  }
  c["LIB"] = lib;
  return c;
}

TEST(DemoPayroll, EveryLoanGetsTheRowsTraceAndWriteBackOfItsCase) {
  const ScratchFolder folder;
  const std::string db = folder.path("payroll.db");
  std::filesystem::copy_file(demo_database(kEmployees), db);
  Rows before(db);
  const auto loans = before.all("SELECT * FROM MSP ORDER BY EMPLEADO, N_PRESTAMO");
  ASSERT_GT(loans.size(), kEmployees);

  const CommandResult r = run_host({"liquidate", "--db", db, "--period", "2024-01", "--format", "json", "--out",
                                    folder.path("rows.json"), "--trace", folder.path("trace.txt"), "--commit"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::pair<std::string, std::string>, json> liquidated;
  for (const auto& row : json::parse(read_file(folder.path("rows.json"))))
    liquidated[{row["employee"], row["loan"]}].push_back({{"concept", row["concept"]}, {"amount", row["amount"]}});
  Rows after(db);

  const ModuleEntry entry = load_module(CUOPR_MODULE_PATH);
  std::string expected_trace;
  std::size_t loans_with_rows = 0, traced = 0, filled = 0;
  for (const auto& loan : loans) {
    const std::pair<std::string, std::string> key{loan["EMPLEADO"], loan["N_PRESTAMO"]};
    const Outcome o = run_case(parse_case(case_of(before, loan, "2024-01")), entry);
    json rows = json::array();
    for (const auto& row : o.rows) rows.push_back({{"concept", row.concept_code}, {"amount", row.amount}});
    const json got = liquidated.count(key) ? liquidated[key] : json::array();
    EXPECT_EQ(got, rows) << key.first << " " << key.second;
    loans_with_rows += rows.empty() ? 0 : 1;
    traced += o.recorded.trace.empty() ? 0 : 1;
    for (const auto& line : o.recorded.trace) expected_trace += line + "\n";

    const json stored =
        after.all("SELECT F_Ult_Int, Per_I FROM MSP WHERE EMPLEADO = ?1 AND N_PRESTAMO = ?2", {key.first, key.second})
            .at(0);
    EXPECT_EQ(stored["F_Ult_Int"], date_json(o.f_ult_int)) << key.first << " " << key.second;
    EXPECT_EQ(stored["Per_I"], o.per_i) << key.first << " " << key.second;
    filled += stored["Per_I"] != loan["Per_I"] || stored["F_Ult_Int"] != loan["F_Ult_Int"];
  }

  // The trace file: each record 1500 characters, the lines of the cases in loan order.
  std::ifstream trace(folder.path("trace.txt"), std::ios::binary);
  std::string line, got_trace;
  while (std::getline(trace, line)) {
    EXPECT_EQ(line.size(), 1500u);
    got_trace += clipped(line) + "\n";
  }
  EXPECT_EQ(got_trace, expected_trace);

  // The demo is only a test of anything if it reaches every path that matters.
  EXPECT_GT(loans_with_rows, loans.size() / 2);
  EXPECT_GT(traced, 0u);
  EXPECT_GT(filled, 0u);
  std::size_t liquidated_rows = 0;
  std::set<std::string> concepts;
  for (const auto& [key, rows] : liquidated)
    for (const auto& row : rows) {
      ++liquidated_rows;
      concepts.insert(row["concept"].get<std::string>());
    }
  EXPECT_EQ(concepts, (std::set<std::string>{"A01", "A03", "I01", "I02", "I03", "I04", "I06", "K01", "K02", "K03",
                                             "K04", "K05", "K06"}));
  EXPECT_EQ(query_text(db, "SELECT count(*) FROM RESULTS"), std::to_string(liquidated_rows) + "\n");
}

}  // namespace
}  // namespace cuopr::refhost::testing
