/*
 * Brings results that arrive in any order back into loan order before passing them on. The front
 * of waiting_ stands for loan next_, so a loan still missing there holds back all that came after
 * it.
 */
#include "refhost/liquidation/run/result_collector.h"

#include <stdexcept>

namespace cuopr::refhost {

ResultCollector::ResultCollector(const Payroll& payroll, RunOutputs& outputs, RunResults* stored, StatusLine& status,
                                 StopPrompt& prompt)
    : payroll_(payroll), outputs_(outputs), stored_(stored), status_(status), prompt_(prompt) {}

void ResultCollector::loan_done(std::size_t loan, LoanResult result) {
  if (loan < next_ || loan >= payroll_.loans.size())
    throw std::logic_error("loan " + std::to_string(loan + 1) + " came in twice or is no loan of the run");
  const std::size_t place = loan - next_;
  // With next_ at 5, loan 7 goes to place 2 and the queue grows to three, places 0 and 1 staying
  // empty until their loans come.
  if (waiting_.size() <= place) waiting_.resize(place + 1);
  if (waiting_[place]) throw std::logic_error("loan " + std::to_string(loan + 1) + " came in twice");
  // Has to read the result before it is moved into the queue.
  note_non_finite_rows(loan, result, non_finite_rows_);
  waiting_[place] = std::move(result);
  ++done_;
  while (!waiting_.empty() && waiting_.front()) {
    const LoanResult& next = *waiting_.front();
    outputs_.add(payroll_.loans[next_], next);
    if (stored_ != nullptr) stored_->add(next);
    // next refers to this element, so it goes only after both uses.
    waiting_.pop_front();
    ++next_;
  }
}

bool ResultCollector::stop_prompt(std::size_t loan, std::string_view message) {
  return prompt_.ends(loan_name(payroll_.loans[loan]), message);
}

void ResultCollector::tick() { status_.progress(done_); }

}  // namespace cuopr::refhost
