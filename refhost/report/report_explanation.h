// What a report shows of a loan's explanation, and the rules that it marks the loan for. The
// explanation comes from the notes that the module made during the loan's call; this is the
// one place where the report reads them.
#pragma once

#include <optional>
#include <string>

#include "refhost/store/loan_result.h"

namespace cuopr::refhost {

struct ReportExplanation {
  std::string html;  // the explanation's lines, escaped, ready for the page
  bool capped_by_balance = false;
  bool capped_by_movements = false;
  bool interest_not_due = false;
};

// Whether this build's runs can keep the module's notes for the report to explain loans with.
bool explanations_available();

// The explanation of the loan's call; none when the call kept no notes.
std::optional<ReportExplanation> explain_for_report(const LoanResult& result);

}  // namespace cuopr::refhost
