// What the commit stores of a finished run, kept small while the rows themselves go to the
// outputs as they come: each loan's rows (concept code and amount, some 12 bytes a row and 8 a
// loan) and the MSP fields that the module filled in, for the few loans where it did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/storage_forms.h"
#include "refhost/store/loan_result.h"

namespace cuopr::refhost {

class RunResults {
public:
  struct Row {
    std::string_view concept_code;
    double amount = 0.0;
  };
  class Rows {
  public:
    std::size_t size() const { return end_ - first_; }
    Row operator[](std::size_t k) const { return owner_->row(first_ + k); }

  private:
    friend class RunResults;
    Rows(const RunResults* owner, std::size_t first, std::size_t end) : owner_(owner), first_(first), end_(end) {}
    const RunResults* owner_;
    std::size_t first_, end_;
  };
  // A loan's part, as a LoanResult shows it.
  struct Loan {
    Rows rows;
    bool msp_filled = false;
    DateBytes f_ult_int{};
    std::int32_t per_i = 0;
  };

  // The next loan's result, in loan order.
  void add(const LoanResult& result);
  std::size_t loans() const { return first_row_.size() - 1; }
  Loan loan(std::size_t index) const;

private:
  Row row(std::size_t index) const { return {codes_[row_codes_[index]], amounts_[index]}; }

  std::deque<std::string> codes_;  // each concept code once; a deque keeps them in place
  std::unordered_map<std::string, std::uint32_t> code_numbers_;
  std::vector<std::uint32_t> row_codes_;
  std::vector<double> amounts_;
  std::vector<std::uint64_t> first_row_{0};  // of each loan, and one past the last
  struct Filled {
    std::size_t loan;
    DateBytes f_ult_int;
    std::int32_t per_i;
  };
  std::vector<Filled> filled_;  // in loan order
};

}  // namespace cuopr::refhost
