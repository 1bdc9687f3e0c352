// What a report shows of a loan's explanation, and the rules that it marks the loan for. The
// explanation is the one that `cuopr-host explain` gives, made from the notes that the module
// made during the loan's call; this is the one place where the report reads them.
#pragma once

#include <optional>
#include <string>

#include "refhost/store/loan_result.h"
#include "refhost/store/payroll.h"

namespace cuopr::refhost {

struct ReportExplanation {
  std::string html;  // the explanation's sections, escaped, ready for the page
  bool capped_by_balance = false;
  bool capped_by_movements = false;
  bool interest_not_due = false;
};

// The explanation of the loan's call in the period; none when the run kept no notes of it.
std::optional<ReportExplanation> explain_for_report(const std::string& period, const Loan& loan,
                                                    const LoanResult& result);

}  // namespace cuopr::refhost
