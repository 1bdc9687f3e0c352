// What the commit stores of a finished run, kept small while the rows themselves go to the
// outputs as they come: each loan's rows (concept code and amount, some 12 bytes a row and 8 a
// loan) and the MSP fields that the module filled in, for the loans where it did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/storage_forms.h"
#include "refhost/store/loan_result.h"

namespace cuopr::refhost {

class RunResults {
public:
  // The next loan's result, in loan order.
  void add(const LoanResult& result);
  std::size_t loans() const { return first_row_.size() - 1; }
  // A loan's rows and MSP fields again, as the commit takes them (no trace, no clipboard).
  LoanResult loan(std::size_t index) const;

private:
  std::deque<std::string> codes_;  // each concept code once
  std::unordered_map<std::string, std::uint32_t> code_numbers_;
  std::vector<std::uint32_t> row_codes_;
  std::vector<double> amounts_;
  std::vector<std::int64_t> payables_;
  std::vector<std::uint64_t> first_row_{0};  // of each loan, and one past the last
  struct Filled {
    std::size_t loan;
    DateBytes f_ult_int;
    std::int32_t per_i;
  };
  std::vector<Filled> filled_;  // in loan order
};

}  // namespace cuopr::refhost
