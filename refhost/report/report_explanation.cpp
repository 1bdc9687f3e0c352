/*
 * Reports explanations as unavailable and gives an empty result for any loan.
 */
#include "refhost/report/report_explanation.h"

namespace cuopr::refhost {

bool explanations_available() { return false; }

std::optional<ReportExplanation> explain_for_report(const LoanResult&) { return std::nullopt; }

}  // namespace cuopr::refhost
