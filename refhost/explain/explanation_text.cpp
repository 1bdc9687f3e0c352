/*
 * Prints an explanation as plain text: a heading line, the indented sections, and a closing line
 * with the rows posted. One NoteIndex is built at the start and serves both the heading and
 * explanation_sections.
 */
#include "refhost/explain/loan_explanation.h"
#include "refhost/explain/note_index.h"
#include "refhost/explain/sections.h"
#include "refhost/explain/sentence_words.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {

namespace {

// "Capital (K05)" with the concept's name beside its code: "Capital (K05, Purchase installment)".
std::string titled(const std::string& title, const ConceptNames* names) {
  // In "Capital (K05)" the last " (" is at 7 and the size is 13, so the code is the 3 characters
  // from 9 on. A title without closing brackets, or whose code has no name, is returned unchanged.
  if (names == nullptr) return title;
  const std::size_t open = title.rfind(" (");
  if (open == std::string::npos || title.back() != ')') return title;
  const std::string code = title.substr(open + 2, title.size() - open - 3);
  const std::string name = concept_name_or_code(*names, code);
  if (name == code) return title;
  return title.substr(0, title.size() - 1) + ", " + shown_message(name) + ")";
}

}  // namespace

std::string explanation_text(const LoanExplanation& e) {
  const NoteIndex notes(e.notes);
  std::string text = "Loan " + e.loan + " of employee " + e.employee;
  if (const auto clase = notes.text("loan_class", "MSP:Clase")) text += ", class " + quoted(clase);
  const auto from = notes.whole("start", "CPR:F_Ini"), to = notes.whole("start", "CPR:F_Fin");
  // A missing day counts like day 0, and one known end is enough to show the dates.
  const bool dated = from.value_or(0) != 0 || to.value_or(0) != 0;
  const std::string dates = date_words(from) + " to " + date_words(to);
  if (e.period)
    text += ", period " + *e.period + (dated ? " (" + dates + ")" : "");
  else if (dated)
    text += ", period " + dates;
  text += '\n';
  for (const auto& section : explanation_sections(e, notes)) {
    text += titled(section.title, e.concept_names) + '\n';
    for (const auto& line : section.lines) text += "  " + line + '\n';
  }
  if (e.rows.empty()) return text + "No rows posted.\n";
  text += "Rows posted:";
  for (std::size_t i = 0; i < e.rows.size(); ++i)
    text += (i == 0 ? " " : ", ") + e.rows[i].concept_code + " " + paid_words(e.rows[i], e.decimals);
  return text + ".\n";
}

}  // namespace cuopr::refhost
