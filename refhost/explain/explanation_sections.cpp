/*
 * Arranges an explanation as titled sections, which both the text and the JSON form use. A refused
 * call, a call without notes and an employee without a salary record each end the list early;
 * otherwise capital, interest and charge follow in that order. The three share one PostedRows,
 * which pairs "posted" rules with rows by position.
 */
#include "refhost/explain/sections.h"

#include "host/storage_forms.h"
#include "refhost/explain/sentence_words.h"
#include "refhost/text/minor_units.h"

namespace cuopr::refhost {

// next_ moves on only when the rule applied, so calls must come in the order in which the rows
// were posted; another order would show a row under the wrong concept.
std::string PostedRows::sentence(const NoteIndex& notes, std::string_view rule, const std::string& reason) {
  if (!notes.applied("rows", rule)) return "Nothing posted: " + reason;
  if (next_ >= rows_.size()) return "Posted, but the host holds no row for it.";
  const QueueRow& row = rows_[next_++];
  return "Posted: " + row.concept_code + " " + paid_words(row, decimals_) + ".";
}

std::string paid_words(const QueueRow& row, std::optional<int> decimals) {
  if (!decimals) return exact(row.amount);
  const std::string payable = minor_units_text(row.payable, *decimals);
  if (minor_units_value(row.payable, *decimals) == row.amount) return payable;
  return payable + " (exact " + exact(row.amount) + ")";
}

// A code that was not noted becomes an empty string, which employee_loan reads as a loan without
// that concept.
std::string concept_of(const NoteIndex& notes, std::string_view name) {
  return std::string(clip(notes.text("start", name).value_or("")));
}

std::vector<ExplanationSection> explanation_sections(const LoanExplanation& e) {
  return explanation_sections(e, NoteIndex(e.notes));
}

std::vector<ExplanationSection> explanation_sections(const LoanExplanation& e, const NoteIndex& notes) {
  // Asked before the test for empty notes, so that a refused call is not reported as a module that
  // makes none.
  if (e.refusal != CUOPR_REFUSAL_NONE)
    return {{"Refused",
             {"The module refused the call (refusal " + std::to_string(e.refusal) +
              "): " + cuopr_host_refusal_message(e.refusal) + ". It did nothing."}}};
  if (e.notes.empty())
    return {
        {"No notes",
         {"The module made no notes: it cannot tell how it worked out the rows (a module older than its notes?)."}}};
  std::vector<ExplanationSection> sections;
  // This one does not return: the notes that could be read are still explained below the warning.
  if (e.unreadable_notes > 0)
    sections.push_back({"Notes not read",
                        {std::to_string(e.unreadable_notes) +
                         " notes were smaller than this host's cuopr_note and were left out: the explanation may "
                         "lack parts."}});
  if (!notes.applied("start", "salary_record")) {
    sections.push_back({"Salary record",
                        {"The employee has no salary record (O_CNSHSL did not answer 0): the module does nothing for "
                         "this loan."}});
    return sections;
  }
  PostedRows rows(e.rows, e.decimals);
  sections.push_back(capital_section(notes, rows));
  sections.push_back(interest_section(notes, rows));
  if (notes.has_step("rows")) sections.push_back(charge_section(notes, rows));
  if (!e.look.empty()) sections.push_back({"Needs a look", e.look});
  return sections;
}

}  // namespace cuopr::refhost
