// What a liquidation of a bad database must give, on either engine (bad_databases_test.cpp,
// tests/postgres/bad_databases_test.cpp): the entry's fault named with status 1 and no rows;
// with --skip-invalid, status 6, exactly the entry's loans left out, and every other loan with
// the rows of the clean payroll of base_payroll.sql (but a loan whose key the fault replaced).
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "csv_rows.h"
#include "host_command.h"

namespace cuopr::refhost::testing {

// The clean payroll's rows by loan ("EMPLEADO/N_PRESTAMO").
inline const std::map<std::string, std::vector<CsvRow>>& clean_rows() {
  static const auto rows = [] {
    const CommandResult r = run_host({"liquidate", "--db", base_payroll_database(), "--period", "2024-01"});
    if (r.status != 0) throw std::runtime_error("the clean payroll fails: " + r.err);
    return rows_by_loan(parse_csv_rows(r.out));
  }();
  return rows;
}

inline void expect_the_fault_named(const CommandResult& r, const nlohmann::json& entry) {
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string error = entry["error"];
  EXPECT_NE(r.err.find(error), std::string::npos) << "stderr:\n" << r.err << "expected to hold:\n" << error;
  EXPECT_EQ(r.out, "");
}

// `rows` is the run's rows (its --out file).
inline void expect_the_others_liquidated(const CommandResult& r, const nlohmann::json& entry, const std::string& rows) {
  EXPECT_EQ(r.status, 6) << r.err;
  std::vector<std::string> wanted = entry["left_out"];
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(left_out_lines(r.err), wanted) << r.err;
  EXPECT_NE(r.err.find(std::to_string(wanted.size()) + " loans left out for bad data"), std::string::npos) << r.err;
  const std::string replaced = entry.value("replaces", "");
  const auto got = rows_by_loan(parse_csv_rows(rows));
  for (const auto& key : wanted) EXPECT_EQ(got.count(key), 0u) << key;
  for (const auto& [key, clean] : clean_rows())
    if (std::find(wanted.begin(), wanted.end(), key) == wanted.end() && key != replaced) {
      EXPECT_EQ(got.count(key) ? got.at(key) : std::vector<CsvRow>{}, clean) << key;
    }
}

}  // namespace cuopr::refhost::testing
