// A demo payroll for the host's database: one monthly period (2024-01, 1 to 31 January 2024)
// and its payroll type, employees with salary records, and their loans of every kind that
// the module handles, with balances and movements, all from a fixed seed.
#pragma once

#include <cstddef>
#include <string>

#include "refhost/store/sqlite/database.h"

namespace cuopr::refhost {

inline constexpr const char* kDemoPeriod = "2024-01";

struct DemoFigures {
  std::size_t employees = 0;
  std::size_t salary_records = 0;
  std::size_t loans = 0;
  std::size_t traced_loans = 0;
  std::size_t movements = 0;
};

// Fills a database of the host's schema, which holds no payroll yet.
DemoFigures write_demo_payroll(Database& db, std::size_t employees);

}  // namespace cuopr::refhost
