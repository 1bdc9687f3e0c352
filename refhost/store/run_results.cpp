/*
 * Packs each loan's rows into parallel arrays and rebuilds one loan on demand. first_row_ starts
 * with 0 and gains an end per loan: loans of 2 and 3 rows give 0, 2, 5.
 */
#include "refhost/store/run_results.h"

#include <algorithm>

namespace cuopr::refhost {

void RunResults::add(const LoanResult& result) {
  for (const auto& row : result.rows) {
    const auto [at, added] = code_numbers_.try_emplace(row.concept_code, static_cast<std::uint32_t>(codes_.size()));
    if (added) codes_.push_back(row.concept_code);
    row_codes_.push_back(at->second);
    amounts_.push_back(row.amount);
    payables_.push_back(row.payable);
  }
  first_row_.push_back(amounts_.size());
  // This loan's end is already pushed, so loans() - 1 is its index; filled_ stays sorted for the
  // search in loan().
  if (result.msp_filled) filled_.push_back({loans() - 1, result.f_ult_int, result.per_i});
}

// index must be below loans(): first_row_[index + 1] is read unchecked.
LoanResult RunResults::loan(std::size_t index) const {
  LoanResult result;
  for (std::uint64_t k = first_row_[index]; k < first_row_[index + 1]; ++k)
    result.rows.push_back({codes_[row_codes_[k]], amounts_[k], payables_[k]});
  const auto filled = std::lower_bound(filled_.begin(), filled_.end(), index,
                                       [](const Filled& f, std::size_t i) { return f.loan < i; });
  if (filled != filled_.end() && filled->loan == index) {
    result.msp_filled = true;
    result.f_ult_int = filled->f_ult_int;
    result.per_i = filled->per_i;
  }
  return result;
}

}  // namespace cuopr::refhost
