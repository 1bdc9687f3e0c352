// The parent's side of a run: takes the loans' results as they come, in any order; writes
// the trace and the explanations in loan order as soon as the loans before are in; moves the
// progress line; hands stop prompts to the user.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "refhost/liquidation/check/finite_rows.h"
#include "refhost/liquidation/output/atomic_file.h"
#include "refhost/liquidation/run/loan_runs.h"
#include "refhost/liquidation/terminal/status_line.h"
#include "refhost/liquidation/terminal/stop_prompt.h"

namespace cuopr::refhost {

class ResultCollector : public RunObserver {
public:
  // `trace` and `explanations` may be null: no trace file, no explanations.
  ResultCollector(const Payroll& payroll, AtomicFile* trace, AtomicFile* explanations, StatusLine& status,
                  StopPrompt& prompt);

  void loan_done(std::size_t loan, LoanResult result) override;
  bool stop_prompt(std::size_t loan, std::string_view message) override;
  void tick() override;

  // Once every loan is in: the results in loan order (their trace records already written).
  std::vector<LoanResult> results();
  std::size_t trace_records() const { return trace_records_; }
  // The rows that are no finite number, as the loans came in.
  const std::vector<NonFiniteRow>& non_finite_rows() const { return non_finite_rows_; }

private:
  const Payroll& payroll_;
  AtomicFile* trace_;
  AtomicFile* explanations_;
  StatusLine& status_;
  StopPrompt& prompt_;
  std::vector<LoanResult> results_;
  std::vector<char> arrived_;
  std::size_t done_ = 0;
  std::size_t next_trace_ = 0;
  std::size_t trace_records_ = 0;
  std::vector<NonFiniteRow> non_finite_rows_;
};

}  // namespace cuopr::refhost
