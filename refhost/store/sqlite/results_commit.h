// Stores a finished liquidation in the database, in one transaction: the period's rows in
// RESULTS (those of the run's scope replaced, so that a second run of the same period
// replaces the first and never doubles it), and the MSP:F_Ult_Int and MSP:Per_I that the
// module filled in, written back to MSP. Either all of it is stored or none.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "refhost/store/payroll.h"
#include "refhost/store/run_results.h"

namespace cuopr::refhost {

struct CommitCounts {
  std::size_t rows_replaced = 0;  // rows of the scope that were there before
  std::size_t rows_stored = 0;
  std::size_t loans_written_back = 0;
};

// The scope is the whole period, or one employee's part of it. Throws std::runtime_error
// (after rolling back) when anything cannot be stored.
CommitCounts commit_results(const std::string& db_path, const Payroll& payroll, const RunResults& results,
                            const std::optional<std::string>& employee);

}  // namespace cuopr::refhost
