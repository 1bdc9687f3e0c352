// The sections of the explanation, each made from the notes of the steps that it tells.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "refhost/explain/loan_explanation.h"
#include "refhost/explain/note_index.h"

namespace cuopr::refhost {

// The rows that the call posted, taken in the order in which the rows step posted them.
class PostedRows {
public:
  PostedRows(const std::vector<QueueRow>& rows, std::optional<int> decimals) : rows_(rows), decimals_(decimals) {}
  // "Posted: K01 1951." when the rule of the rows step applied; otherwise "Nothing posted: "
  // and the reason given.
  std::string sentence(const NoteIndex& notes, std::string_view rule, const std::string& reason);

private:
  const std::vector<QueueRow>& rows_;
  std::optional<int> decimals_;
  std::size_t next_ = 0;
};

ExplanationSection capital_section(const NoteIndex& notes, PostedRows& rows);
// The interest of a loan of class "A" or "V", the class-P amount, or why there is neither.
ExplanationSection interest_section(const NoteIndex& notes, PostedRows& rows);
ExplanationSection charge_section(const NoteIndex& notes, PostedRows& rows);

// The sections of explanation_sections, from an index of the explanation's notes made already.
std::vector<ExplanationSection> explanation_sections(const LoanExplanation& e, const NoteIndex& notes);

// The concept code of the start's note, without trailing blanks.
std::string concept_of(const NoteIndex& notes, std::string_view name);

}  // namespace cuopr::refhost
