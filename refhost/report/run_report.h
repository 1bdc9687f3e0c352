// The report of the run that liquidate makes (--report FILE): fed each loan's result in loan
// order beside the other outputs, written whole before the commit and put in place after it
// like them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "refhost/outputs/loans_to_look_at.h"
#include "refhost/outputs/run_output.h"
#include "refhost/report/report_builder.h"
#include "refhost/report/report_facts.h"
#include "refhost/report/report_files.h"
#include "refhost/store/loan_result.h"
#include "refhost/store/payroll.h"

namespace cuopr::refhost {

// The facts of a run's report that are known before its loans: the period from the payroll.
ReportFacts facts_of_run(const Payroll& payroll);

class RunReport {
public:
  // Opens the main page's output (removing leftovers, a note for each).
  RunReport(const std::string& path, const Payroll& payroll, ReportFacts facts, std::vector<std::string>& notes);

  // `explanation`: the loan's explanation, when the run made one; `look`: what the loan's rows
  // show to look at.
  void add(const Loan& loan, const LoanResult& result, const ReportExplanation* explanation, const LoanLook& look);
  // Writes the pages; the time of liquidation is now.
  void finish();
  std::vector<RunOutput*> outputs() { return files_.all(); }
  std::size_t companion_pages() const { return files_.pages(); }

private:
  const Payroll& payroll_;
  ReportFacts facts_;
  ReportFiles files_;
  ReportBuilder builder_;
  std::vector<std::string> capital_concepts_;  // of each concept set
};

}  // namespace cuopr::refhost
