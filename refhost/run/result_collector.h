// The parent's side of a run: takes the loans' results as they come, in any order, and hands
// each to the outputs (and to what the commit keeps) in loan order as soon as the loans before
// it are in, so that only the results that came early wait in memory; moves the progress line;
// hands stop prompts to the user.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "refhost/run/finite_rows.h"
#include "refhost/run/in_loan_order.h"
#include "refhost/run/loan_runs.h"
#include "refhost/store/run_results.h"
#include "refhost/terminal/status_line.h"
#include "refhost/terminal/stop_prompt.h"

namespace cuopr::refhost {

// Where a run's results go, loan by loan in loan order: the command's outputs.
class LoanOutputs {
public:
  virtual ~LoanOutputs() = default;
  // Throws when an output cannot be written.
  virtual void add(const Loan& loan, const LoanResult& result) = 0;
};

class ResultCollector : public RunObserver {
public:
  // `stored` may be null: nothing to commit.
  ResultCollector(const Payroll& payroll, LoanOutputs& outputs, RunResults* stored, StatusLine& status,
                  StopPrompt& prompt);

  // Throws when an output cannot be written.
  void loan_done(std::size_t loan, LoanResult result) override;
  bool stop_prompt(std::size_t loan, std::string_view message) override;
  void tick() override;

  // The rows that are no finite number, as the loans came in.
  const std::vector<NonFiniteRow>& non_finite_rows() const { return non_finite_rows_; }

private:
  const Payroll& payroll_;
  LoanOutputs& outputs_;
  RunResults* stored_;
  StatusLine& status_;
  StopPrompt& prompt_;
  InLoanOrder<LoanResult> in_order_;
  std::vector<NonFiniteRow> non_finite_rows_;
};

}  // namespace cuopr::refhost
