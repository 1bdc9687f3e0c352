// The outputs of one run together: the rows (to --out or standard output), the trace, the
// clipboard texts, the explanations and the report, each written loan by loan in loan order as
// the loans come in, and the totals for the summary. Nothing of a loan is held once it is
// written (the report holds a page of its table at a time).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "refhost/commands/liquidate.h"
#include "refhost/outputs/loans_to_look_at.h"
#include "refhost/outputs/row_output.h"
#include "refhost/outputs/run_output.h"
#include "refhost/outputs/run_summary.h"
#include "refhost/report/run_report.h"
#include "refhost/run/loan_products.h"
#include "refhost/run/result_collector.h"
#include "refhost/store/loan_result.h"

namespace cuopr::refhost {

class RunOutputs : public LoanOutputs {
public:
  // Opens every output (removing leftovers of earlier runs, a note for each); throws
  // std::runtime_error when one cannot be opened.
  // `report`: the facts of the report known before the run, when options.report_path is set.
  RunOutputs(const LiquidationOptions& options, const Payroll& payroll, std::optional<ReportFacts> report,
             std::vector<std::string>& notes);

  // The next loan, in loan order. Throws when an output cannot be written.
  void add(const Loan& loan, const LoanResult& result) override;
  // What the workers make of each loan for these outputs: its explanation, its explanation
  // for the report.
  std::vector<LoanProduct> products() const;
  // Before the commit: every output whole and synced in its temporary place.
  void finish();
  // From the commit on: an output that cannot be put in place is kept where it is.
  void keep_if_not_placed();
  struct Placing {
    std::vector<std::string> placed;    // how messages name each output put in place
    std::vector<std::string> failures;  // what failed, one message each
  };
  // Puts each output in place, also when one before it failed.
  Placing put_in_place();

  const RowTotals& totals() const { return totals_; }
  const LoansToLookAt& looks() const { return looks_; }
  std::size_t trace_records() const { return trace_records_; }
  std::size_t clipboard_texts() const { return clipboard_texts_; }
  // The report's companion pages; 0 when it has none or there is no report.
  std::size_t report_pages() const { return report_ ? report_->companion_pages() : 0; }
  // The first clipboard texts, one a line, and how many more there are.
  std::string clipboard_preview() const;

private:
  std::vector<RunOutput*> all();

  const Payroll& payroll_;
  std::unique_ptr<RunOutput> rows_, trace_, clipboard_, explanations_;
  std::optional<RowWriter> row_writer_;
  std::unique_ptr<RunReport> report_;
  // Where each output's product is in a loan's products.
  std::optional<std::size_t> explanation_at_, report_explanation_at_;
  RowTotals totals_;
  LoansToLookAt looks_;
  std::size_t trace_records_ = 0;
  std::size_t clipboard_texts_ = 0;
  std::vector<std::string> clipboard_shown_;
};

}  // namespace cuopr::refhost
