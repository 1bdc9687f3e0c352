/*
 * Takes each result as it arrives, has its amounts checked and filled, and passes the results on
 * in loan order to the outputs and, if there is one, to the store of results.
 */
#include "refhost/run/result_collector.h"

#include <utility>

namespace cuopr::refhost {

ResultCollector::ResultCollector(const Payroll& payroll, LoanOutputs& outputs, RunResults* stored, StatusLine& status,
                                 StopPrompt& prompt)
    : payroll_(payroll),
      outputs_(outputs),
      stored_(stored),
      status_(status),
      prompt_(prompt),
      in_order_(payroll.loans.size()) {}

void ResultCollector::loan_done(std::size_t loan, LoanResult result) {
  // Must come before take(), which moves the result away: this call writes the payable amounts
  // into its rows.
  note_non_finite_rows(loan, result, payroll_.money.decimals, non_finite_rows_);
  in_order_.take(loan, std::move(result), [&](std::size_t next, const LoanResult& r) {
    outputs_.add(payroll_.loans[next], r);
    if (stored_ != nullptr) stored_->add(r);
  });
}

bool ResultCollector::stop_prompt(std::size_t loan, std::string_view message) {
  return prompt_.ends(loan_name(payroll_.loans[loan]), message);
}

// Results that still wait for an earlier loan count too.
void ResultCollector::tick() { status_.progress(in_order_.done()); }

}  // namespace cuopr::refhost
