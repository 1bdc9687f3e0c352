#include "refhost/report/explain_for_report.h"

#include <string_view>
#include <vector>

#include "refhost/outputs/loan_explanations.h"
#include "refhost/report/html_text.h"

namespace cuopr::refhost {

namespace {

// The first note of the step and name of no LIB row: three of them are read, and each once,
// so a pass over the notes costs less than an index of them.
const ModuleNote* first_note(const std::vector<ModuleNote>& notes, std::string_view step, std::string_view name) {
  for (const auto& n : notes)
    if (n.item == 0 && n.name == name && n.step == step) return &n;
  return nullptr;
}

bool applied(const std::vector<ModuleNote>& notes, std::string_view step, std::string_view name) {
  const ModuleNote* n = first_note(notes, step, name);
  return n != nullptr && n->kind == CUOPR_NOTE_DECISION && n->whole != 0;
}

}  // namespace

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
  const std::vector<ModuleNote>& notes = result.notes;
  out.capped_by_balance = applied(notes, "balance_cap", "balance_cap");
  out.capped_by_movements = applied(notes, "movement_cap", "movement_cap");
  // Elapsed-days interest that was not due: no last interest date at all, or not due yet.
  const ModuleNote* due = first_note(notes, "elapsed_days_interest", "interest_due");
  out.interest_not_due = applied(notes, "elapsed_days_interest", "no_last_interest_date") ||
                         (due != nullptr && due->kind == CUOPR_NOTE_DECISION && due->whole == 0);
  return out;
}

// The marks in the first byte, the page's sections after it.
std::string report_explanation_text(const std::optional<ReportExplanation>& e) {
  if (!e) return {};
  const auto marks = static_cast<char>(e->capped_by_balance | e->capped_by_movements << 1 | e->interest_not_due << 2);
  return std::string(1, marks) + e->html;
}

std::optional<ReportExplanation> report_explanation_from(const std::string& text) {
  if (text.empty()) return std::nullopt;
  ReportExplanation e;
  const auto marks = static_cast<unsigned char>(text[0]);
  e.capped_by_balance = (marks & 1) != 0;
  e.capped_by_movements = (marks & 2) != 0;
  e.interest_not_due = (marks & 4) != 0;
  e.html = text.substr(1);
  return e;
}

}  // namespace cuopr::refhost
