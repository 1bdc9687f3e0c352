#include "refhost/liquidation/run/result_collector.h"

#include "refhost/liquidation/output/loan_explanations.h"

namespace cuopr::refhost {

ResultCollector::ResultCollector(const Payroll& payroll, AtomicFile* trace, AtomicFile* explanations,
                                 StatusLine& status, StopPrompt& prompt)
    : payroll_(payroll),
      trace_(trace),
      explanations_(explanations),
      status_(status),
      prompt_(prompt),
      results_(payroll.loans.size()),
      arrived_(payroll.loans.size(), 0) {}

void ResultCollector::loan_done(std::size_t loan, LoanResult result) {
  note_non_finite_rows(loan, result, non_finite_rows_);
  results_[loan] = std::move(result);
  arrived_[loan] = 1;
  ++done_;
  while (next_trace_ < results_.size() && arrived_[next_trace_]) {
    auto& records = results_[next_trace_].trace;
    trace_records_ += records.size();
    if (trace_ != nullptr)
      for (const auto& record : records) {
        trace_->write(record);
        trace_->write("\n");
      }
    records.clear();
    records.shrink_to_fit();
    if (explanations_ != nullptr)
      explanations_->write(explanation_line(explanation_of_loan(payroll_, next_trace_, results_[next_trace_])));
    ++next_trace_;
  }
}

bool ResultCollector::stop_prompt(std::size_t loan, std::string_view message) {
  return prompt_.ends(loan_name(payroll_.loans[loan]), message);
}

void ResultCollector::tick() { status_.progress(done_); }

std::vector<LoanResult> ResultCollector::results() { return std::move(results_); }

}  // namespace cuopr::refhost
