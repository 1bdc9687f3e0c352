/*
 * Passes each loan of a run on to the outputs that are open, and takes those outputs from their
 * temporary files to their final places. products() gives the workers the texts to prepare for a
 * loan, and add() picks them up again by the positions that the constructor fixed. Once the loans
 * are added, finish() comes before the commit, then keep_if_not_placed() and put_in_place().
 */
#include "refhost/commands/run_outputs.h"

#include <exception>

#include "refhost/outputs/loan_explanations.h"
#include "refhost/report/explain_for_report.h"

namespace cuopr::refhost {
namespace {

constexpr std::size_t kClipboardTextsShown = 10;

}  // namespace

RunOutputs::RunOutputs(const LiquidationOptions& o, const Payroll& payroll, std::optional<ReportFacts> report,
                       std::vector<std::string>& notes)
    : payroll_(payroll) {
  rows_ = open_run_output(o.out_path, notes);
  if (!o.trace_path.empty()) trace_ = open_run_output(o.trace_path, notes);
  if (!o.clipboard_path.empty()) clipboard_ = open_run_output(o.clipboard_path, notes);
  if (!o.explain_path.empty()) explanations_ = open_run_output(o.explain_path, notes);
  if (report) report_ = std::make_unique<RunReport>(o.report_path, payroll, std::move(*report), notes);
  row_writer_.emplace(o.format, payroll.money.decimals, *rows_);
  // Positions count only the outputs that are open: the report's text is at 0 without explanations
  // and at 1 with them. products() must append in this same order, or add() would read the wrong
  // text.
  std::size_t at = 0;
  if (explanations_) explanation_at_ = at++;
  if (report_) report_explanation_at_ = at++;
}

std::vector<LoanProduct> RunOutputs::products() const {
  std::vector<LoanProduct> products;
  // The lambdas capture the payroll and not this object, so only the payroll must outlive them.
  const Payroll& payroll = payroll_;
  if (explanation_at_)
    products.emplace_back([&payroll](const std::string&, const Loan& loan, const LoanResult& result) {
      return explanation_line(explanation_of_loan(payroll, loan, result));
    });
  if (report_explanation_at_)
    products.emplace_back([&payroll](const std::string&, const Loan& loan, const LoanResult& result) {
      return report_explanation_text(explain_for_report(payroll, loan, result));
    });
  return products;
}

void RunOutputs::add(const Loan& loan, const LoanResult& result) {
  row_writer_->add(loan, result.rows);
  totals_.add(result.rows);
  const LoanLook look = look_at_loan(loan, payroll_, result);
  looks_.add(loan, look, payroll_.money);
  if (report_) {
    const auto why = report_explanation_from(result.products.at(*report_explanation_at_));
    report_->add(loan, result, why ? &*why : nullptr, look);
  }
  trace_records_ += result.trace.size();
  if (trace_)
    for (const auto& record : result.trace) {
      trace_->write(record);
      trace_->write("\n");
    }
  if (explanations_) explanations_->write(result.products.at(*explanation_at_));
  // Without a clipboard file the first texts are held for the preview and later ones are only
  // counted, which bounds the memory used.
  for (const auto& text : result.clipboard) {
    if (clipboard_) {
      clipboard_->write(text);
      clipboard_->write("\n");
    } else if (clipboard_shown_.size() < kClipboardTextsShown) {
      clipboard_shown_.push_back(text);
    }
    ++clipboard_texts_;
  }
}

std::vector<RunOutput*> RunOutputs::all() {
  std::vector<RunOutput*> outputs;
  for (auto* output : {trace_.get(), clipboard_.get(), explanations_.get()})
    if (output != nullptr) outputs.push_back(output);
  if (report_)
    for (auto* output : report_->outputs()) outputs.push_back(output);
  // The rows come last, so put_in_place() reaches them after every other output.
  outputs.push_back(rows_.get());
  return outputs;
}

void RunOutputs::finish() {
  // The writers end before the outputs beneath them, so that anything they still write gets in.
  row_writer_->finish();
  if (report_) report_->finish();
  for (auto* output : all()) output->finish();
}

void RunOutputs::keep_if_not_placed() {
  for (auto* output : all()) output->keep_if_not_placed();
}

RunOutputs::Placing RunOutputs::put_in_place() {
  Placing placing;
  for (auto* output : all()) {
    try {
      output->put_in_place();
      placing.placed.push_back(output->shown());
    } catch (const std::exception& e) {
      placing.failures.push_back(e.what());
    }
  }
  return placing;
}

std::string RunOutputs::clipboard_preview() const {
  std::string text;
  for (const auto& t : clipboard_shown_) text += t + "\n";
  if (clipboard_texts_ > clipboard_shown_.size())
    text += "  ... and " + std::to_string(clipboard_texts_ - clipboard_shown_.size()) + " more\n";
  return text;
}

}  // namespace cuopr::refhost
