#include "refhost/report/explain_for_report.h"

#include "refhost/explain/note_index.h"
#include "refhost/liquidation/output/loan_explanations.h"
#include "refhost/report/html_text.h"

namespace cuopr::refhost {

std::optional<ReportExplanation> explain_for_report(const Payroll& payroll, const Loan& loan,
                                                    const LoanResult& result) {
  if (result.notes.empty() && result.unreadable_notes == 0) return std::nullopt;
  const LoanExplanation explanation = explanation_of_loan(payroll, loan, result);
  ReportExplanation out;
  for (const auto& section : explanation_sections(explanation)) {
    out.html += "<h4>";
    append_code_html(out.html, section.title);
    out.html += "</h4>\n<ol>\n";
    for (const auto& line : section.lines) {
      out.html += "<li>";
      append_code_html(out.html, line);
      out.html += "</li>\n";
    }
    out.html += "</ol>\n";
  }
  const NoteIndex notes(result.notes);
  out.capped_by_balance = notes.applied("balance_cap", "balance_cap");
  out.capped_by_movements = notes.applied("movement_cap", "movement_cap");
  // Elapsed-days interest that was not due: no last interest date at all, or not due yet.
  out.interest_not_due = notes.applied("elapsed_days_interest", "no_last_interest_date") ||
                         notes.decision("elapsed_days_interest", "interest_due") == std::optional<bool>(false);
  return out;
}

}  // namespace cuopr::refhost
