// The summary of a finished liquidation, for standard error: loans, rows, the total of each
// concept, the rate, and what was left out or stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "refhost/session/queue_row.h"
#include "refhost/store/payroll.h"

namespace cuopr::refhost {

// The rows and total of each concept, summed in loan order as the loans come in.
class RowTotals {
public:
  struct Total {
    std::size_t rows = 0;
    double total = 0.0;
    std::size_t rows_to_pay = 0;  // the rows whose payable amount is not 0
    std::int64_t payable = 0;     // the rows' payable amounts in minor units, exact
  };
  // Throws std::overflow_error when a payable total is beyond a 64-bit whole number.
  void add(const std::vector<QueueRow>& rows);
  std::size_t rows() const { return rows_; }
  const std::map<std::string, Total>& by_concept() const { return by_concept_; }  // in code order

private:
  std::size_t rows_ = 0;
  std::map<std::string, Total> by_concept_;
};

struct RunFigures {
  double seconds = 0.0;        // the loans' calls, from the first to the last
  double check_seconds = 0.0;  // reading and checking the data before
  unsigned workers = 1;        // processes that ran the module
  std::size_t left_out = 0;    // loans left out for bad data (--skip-invalid)
  std::size_t trace_records = 0;
};

// The payable totals in the minor unit of `payroll.money`, with the exact totals beside them.
std::string run_summary(const Payroll& payroll, const RowTotals& totals, const RunFigures& figures);

}  // namespace cuopr::refhost
