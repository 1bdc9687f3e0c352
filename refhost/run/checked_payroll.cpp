/*
 * Decides whether a run may go on with the data in its store. The schema is tested first, then the
 * payroll is read, narrowed to one loan if asked, and its related rows are checked. Faults refer
 * to loans by their position in the payroll's list, so steps that shorten the list must keep those
 * positions in step or be finished with them.
 */
#include "refhost/run/checked_payroll.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "refhost/store/store.h"
#include "refhost/terminal/voice.h"

namespace cuopr::refhost {
namespace {

// Keeps the loan of that number alone, and the faults that concern it or every loan.
void keep_only_loan(PayrollRead& read, const std::string& number) {
  // Faults are filtered while the old positions still hold. If the wanted loan is at 7, a fault of
  // loans 3 and 7 now names 0, and a fault of loan 3 alone is dropped unless it bars the whole
  // run, when it stays with no loans. If the number is not found, the list ends up empty.
  std::vector<Loan>& loans = read.payroll.loans;
  const auto found = std::find_if(loans.begin(), loans.end(), [&](const Loan& l) { return l.number == number; });
  const std::size_t index = static_cast<std::size_t>(found - loans.begin());
  std::vector<DataFault> faults;
  for (auto& f : read.faults) {
    const bool of_loan = std::find(f.loans.begin(), f.loans.end(), index) != f.loans.end();
    if (!of_loan && !f.bars_whole_run) continue;
    f.loans = of_loan ? std::vector<std::size_t>{0} : std::vector<std::size_t>{};
    faults.push_back(std::move(f));
  }
  read.faults = std::move(faults);
  std::vector<Loan> kept;
  if (found != loans.end()) kept.push_back(std::move(*found));
  loans = std::move(kept);
}

}  // namespace

bool read_checked_payroll(const RunSource& o, Store& store, Payroll& payroll, std::vector<Loan>& left_out) {
  PayrollRead read;
  {
    std::string gaps;
    for (const auto& gap : store.schema_gaps())
      // Without a table LIB the module's statement fails, which is the stop prompt's to handle;
      // RESULTS and the run records are written only with --commit.
      if (!(gap.table == "LIB" && gap.column.empty() && gap.problem.empty()) &&
          (o.commit || !written_only_by_commits(gap.table)))
        gaps += (gaps.empty() ? "" : "; ") + gap.text();
    if (!gaps.empty()) {
      say(shown_location(o.location) + " is not a database of the host's schema: " + gaps);
      return false;
    }
    read = store.read_payroll({o.period, o.employee}, o.jobs);
    // Narrowing comes before the related rows are checked, so that check works on the shortened
    // list and its positions.
    if (o.loan) keep_only_loan(read, *o.loan);
    store.check_related_rows(read.payroll, read.faults, o.jobs);
  }
  // The payroll is handed over before the faults are judged, so it may be filled even when the
  // answer is false.
  payroll = std::move(read.payroll);
  if (read.faults.empty()) return true;

  bool whole_run = false;
  // A set, because several faults may bar the same loan, which is still left out once.
  std::set<std::size_t> barred;
  for (const auto& f : read.faults) {
    say("bad data: " + describe(f));
    whole_run = whole_run || f.bars_whole_run;
    barred.insert(f.loans.begin(), f.loans.end());
  }
  // Leaving loans out cannot cure a fault that bars the whole run, so skip_invalid does not help
  // there.
  if (whole_run || !o.skip_invalid) {
    say(std::to_string(read.faults.size()) + (read.faults.size() == 1 ? " fault" : " faults") +
        " in the data; nothing was liquidated or written" +
        (whole_run && o.skip_invalid ? " (the period and its payroll type cannot be left out)" : ""));
    return false;
  }
  // Positions in barred are those before any removal, so the kept loans go to a new list, in their
  // old order, instead of being erased in place.
  std::vector<Loan> kept;
  for (std::size_t i = 0; i < payroll.loans.size(); ++i) {
    if (barred.count(i) != 0) {
      say("left out: " + loan_name(payroll.loans[i]));
      left_out.push_back(std::move(payroll.loans[i]));
      continue;
    }
    kept.push_back(std::move(payroll.loans[i]));
  }
  payroll.loans = std::move(kept);
  return true;
}

}  // namespace cuopr::refhost
