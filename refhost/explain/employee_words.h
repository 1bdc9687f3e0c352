// A loan's deductions of a period in words for the employee who pays them: each amount as it
// is paid, in the currency's minor unit, with the rules that decided it said as a person would
// ("the installment was lowered to what was left to pay"), no field or routine names and no
// raw doubles; the balance before and after the period, and the next capital installment if
// nothing changes. The amounts are those of the rows handed in (the committed rows for a
// statement); the reasons come from the notes of a call of the module for the loan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "refhost/explain/note_index.h"
#include "refhost/text/concept_names.h"

namespace cuopr::refhost {

struct PaidRow {
  std::string concept_code;
  std::int64_t payable = 0;  // minor units
};

struct EmployeeLoanPart {
  std::string concept_code;
  std::string title;                    // "Personal loan installment (K01)", or "K01" without a name
  std::optional<std::int64_t> payable;  // none: the concept took nothing this period
  std::vector<std::string> why;         // sentences
};

struct EmployeeLoan {
  std::vector<EmployeeLoanPart> parts;
  std::int64_t total = 0;  // of the rows handed in
  // None without the notes of a call, or of a loan without a capital concept.
  std::optional<std::int64_t> balance_before, balance_after;
  std::optional<std::int64_t> next_installment;
  bool paid_off = false;  // nothing is left to pay after the period
};

// `notes`: of a call of the module for the loan; none when the loan was not run (its
// amounts then stand without reasons). Throws std::overflow_error for a total beyond 64 bits.
EmployeeLoan employee_loan(const NoteIndex* notes, const std::vector<PaidRow>& rows, const ConceptNames& names,
                           int decimals);

// The loan's lines of text, each indented by `indent`, with a line break after each.
std::string employee_loan_text(const EmployeeLoan& loan, int decimals, const std::string& indent);

// "329.19": minor units in fixed decimals with thousands separators ("1,234.50").
std::string paid_text(std::int64_t units, int decimals);

}  // namespace cuopr::refhost
