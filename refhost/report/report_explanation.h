// A loan's explanation as a period's report shows it, and the rules that it marks the loan
// for. It is made where the loan runs (report/explain_for_report.h), beside the other loans.
#pragma once

#include <string>

namespace cuopr::refhost {

struct ReportExplanation {
  std::string html;  // the explanation's sections, escaped, ready for the page
  bool capped_by_balance = false;
  bool capped_by_movements = false;
  bool interest_not_due = false;
};

}  // namespace cuopr::refhost
