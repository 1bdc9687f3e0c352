/*
 * Groups a stream of stored rows into loans, reading just one row past the end of the current
 * loan. That extra row waits in pending_ and opens the following loan, while next_ holds the loan
 * that peek built until take hands it over. Rows must therefore arrive sorted by key.
 */
#include "refhost/report/stored_loans.h"

#include <stdexcept>
#include <tuple>

namespace cuopr::refhost {

// The order is by bytes, not by numeric value: "10" comes before "9".
bool key_before(std::string_view employee_a, std::string_view number_a, std::string_view employee_b,
                std::string_view number_b) {
  // std::string_view compares as unsigned bytes (char_traits<char>::compare is memcmp's order).
  return std::tie(employee_a, number_a) < std::tie(employee_b, number_b);
}

StoredLoans::StoredLoans(std::unique_ptr<StoredRows> rows) : rows_(std::move(rows)) {}

const StoredLoan* StoredLoans::peek() {
  if (next_) return &*next_;
  // Reads here just for the first loan; later calls find the row left in pending_, or done_ set.
  if (!pending_ && !done_) {
    StoredRow row;
    if (rows_->next(row))
      pending_ = std::move(row);
    else
      done_ = true;
  }
  if (!pending_) return nullptr;
  StoredLoan loan{std::move(pending_->employee), std::move(pending_->loan), {}};
  loan.rows.push_back({std::move(pending_->concept_code), pending_->amount, pending_->payable});
  pending_.reset();
  StoredRow row;
  while (!done_) {
    if (!rows_->next(row)) {
      done_ = true;
      break;
    }
    if (row.employee != loan.employee || row.loan != loan.number) {
      // A key that goes backwards would let one loan's rows come out as two loans, so it stops the
      // reading.
      if (key_before(row.employee, row.loan, loan.employee, loan.number))
        throw std::runtime_error("RESULTS does not give its rows in the order of their keys");
      pending_ = std::move(row);
      break;
    }
    loan.rows.push_back({std::move(row.concept_code), row.amount, row.payable});
  }
  next_ = std::move(loan);
  return &*next_;
}

StoredLoan StoredLoans::take() {
  // Taking clears next_, so a pointer that peek gave earlier must not be used afterwards.
  if (peek() == nullptr) throw std::logic_error("no stored loan left to take");
  StoredLoan loan = std::move(*next_);
  next_.reset();
  return loan;
}

}  // namespace cuopr::refhost
