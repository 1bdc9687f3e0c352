// The explanation of one loan's call of the module, made from the notes of its steps: for a
// person, sections of short sentences that give each rule in words with the numbers in it
// (capital, interest or class-P amount, additional charge), ending with the rows posted; for
// tools, the same as one JSON object with the notes as data. Its form is described in the
// README ("Explaining a loan"); it is kept stable, and only ever gains keys.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cuopr/host_api.h"
#include "refhost/session/module_note.h"
#include "refhost/session/queue_row.h"
#include "refhost/text/concept_names.h"

namespace cuopr::refhost {

// Moved, never copied: `notes` may show `own_notes`, which a move keeps where they are.
struct LoanExplanation {
  LoanExplanation() = default;
  LoanExplanation(LoanExplanation&&) = default;
  LoanExplanation& operator=(LoanExplanation&&) = default;
  LoanExplanation(const LoanExplanation&) = delete;
  LoanExplanation& operator=(const LoanExplanation&) = delete;

  std::string employee;               // MSP.EMPLEADO, as stored
  std::string loan;                   // MSP.N_PRESTAMO, as stored
  std::optional<std::string> period;  // CPR.PERIODO, when the loan is of a database
  std::vector<QueueRow> rows;         // what the call appended to the result queue
  // The call's notes: those of the loan's result, which outlives the explanation (a loan of
  // 100,000 movements makes a million notes, not copied), or the explanation's own.
  std::span<const ModuleNote> notes;
  std::vector<ModuleNote> own_notes;
  std::size_t unreadable_notes = 0;
  std::int32_t refusal = CUOPR_REFUSAL_NONE;
  bool ended = false;  // the user ended the program at a stop prompt
  // Of a loan of a database: the decimals of the minor unit that its rows are paid in (each
  // row's QueueRow::payable filled), and what its rows show to look at, one sentence each.
  // None for a case: the explanation then holds the module's exact amounts alone.
  std::optional<int> decimals;
  std::vector<std::string> look;
  // Of a loan of a database: the names of the concepts (CONCEPTS), which the text gives beside
  // each section's concept code; none for a case. Must outlive the explanation.
  const ConceptNames* concept_names = nullptr;
};

// "329.19 (exact 329.19000000000005)", "57.00", or the exact amount alone without decimals.
std::string paid_words(const QueueRow& row, std::optional<int> decimals);

struct ExplanationSection {
  std::string title;
  std::vector<std::string> lines;
};

std::vector<ExplanationSection> explanation_sections(const LoanExplanation& e);

// The heading, each section's title and its indented lines, and the rows.
std::string explanation_text(const LoanExplanation& e);

// {"employee", "loan", "period", "refusal", "ended", "rows", "sections", "notes"}; with decimals,
// each row gains "payable" (a text in fixed decimals) and the object "look" (its sentences).
nlohmann::ordered_json explanation_json(const LoanExplanation& e);
// The same as one line of text, without a line break.
std::string explanation_json_text(const LoanExplanation& e);

}  // namespace cuopr::refhost
