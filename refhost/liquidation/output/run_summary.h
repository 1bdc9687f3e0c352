// The summary of a finished liquidation, for standard error: loans, rows, the total of each
// concept, the rate, and what was left out or stored.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "refhost/store/loan_result.h"
#include "refhost/store/payroll.h"

namespace cuopr::refhost {

struct RunFigures {
  double seconds = 0.0;        // the loans' calls, from the first to the last
  double check_seconds = 0.0;  // reading and checking the data before
  unsigned workers = 1;        // processes that ran the module
  std::size_t left_out = 0;    // loans left out for bad data (--skip-invalid)
  std::size_t trace_records = 0;
};

std::string run_summary(const Payroll& payroll, const std::vector<LoanResult>& results, const RunFigures& figures);

}  // namespace cuopr::refhost
