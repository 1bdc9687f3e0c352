// The report's explanation of a loan's call: the explanation that `cuopr-host explain` gives,
// made from the notes that the module made during the call; the one place where the report
// reads them.
#pragma once

#include <optional>
#include <string>

#include "refhost/report/report_explanation.h"
#include "refhost/store/loan_result.h"
#include "refhost/store/payroll.h"

namespace cuopr::refhost {

// None when the run kept no notes of the call.
std::optional<ReportExplanation> explain_for_report(const Payroll& payroll, const Loan& loan, const LoanResult& result);

// The explanation as the text that a run carries from the worker (empty for none), and back.
std::string report_explanation_text(const std::optional<ReportExplanation>& explanation);
std::optional<ReportExplanation> report_explanation_from(const std::string& text);

}  // namespace cuopr::refhost
