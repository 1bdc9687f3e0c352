/*
 * Feeds a run's loans to the report builder as their results come in. The facts taken from the
 * payroll come first, then an add for each loan, and last finish, which stamps the time and hands
 * the completed facts to the builder. The payroll is held by reference, so it must outlive the
 * report.
 */
#include "refhost/report/run_report.h"

#include <cstring>
#include "host/host_records.h"

#include "refhost/session/date_text.h"
#include "refhost/store/utc_time.h"

namespace cuopr::refhost {
namespace {

// The date is copied out of the raw record at the given offset; one that gives no text becomes an
// empty string, not an error.
std::string day_text(const std::uint8_t* record, std::uint32_t offset) {
  DateBytes date{};
  std::memcpy(date.data(), record + offset, date.size());
  return date_bytes_text(date).value_or("");
}

}  // namespace

ReportFacts facts_of_run(const Payroll& payroll) {
  ReportFacts f;
  f.period.id = payroll.period.id;
  f.period.payroll_type = payroll.period.payroll_type;
  f.period.first_day = day_text(payroll.period.cpr.data(), CUOPR_CPR_F_INI_OFFSET);
  f.period.last_day = day_text(payroll.period.cpr.data(), CUOPR_CPR_F_FIN_OFFSET);
  return f;
}

RunReport::RunReport(const std::string& path, const Payroll& payroll, ReportFacts facts,
                     std::vector<std::string>& notes)
    : payroll_(payroll),
      facts_(std::move(facts)),
      files_(path, notes),
      builder_(files_, payroll.money.decimals, payroll.concept_names) {
  // Filled in the order of payroll.concept_sets, because add indexes this list with the loan's
  // concept_set.
  for (const auto& set : payroll.concept_sets) {
    const CmpRecord cmp{{const_cast<std::uint8_t*>(set.cmp.data()), CUOPR_CMP_SIZE}};
    capital_concepts_.emplace_back(cmp.CPTO_K());
  }
}

void RunReport::add(const Loan& loan, const LoanResult& result, const ReportExplanation* explanation,
                    const LoanLook& look) {
  ReportLoan l;
  l.employee = loan.employee;
  l.number = loan.number;
  if (loan.concept_set != kNoConceptSet) l.capital_concept = capital_concepts_[loan.concept_set];
  l.rows = &result.rows;
  l.explanation = explanation;
  // The loan carries just a pointer to these sentences, so they must stay alive until builder_.add
  // has returned.
  const std::vector<std::string> sentences = look_sentences(look, payroll_.money);
  l.look = &sentences;
  builder_.add(l);
}

void RunReport::finish() {
  facts_.liquidated_at = utc_time_now();
  facts_.unexplained_html = "the module made no notes of its steps for them";
  builder_.finish(facts_);
}

}  // namespace cuopr::refhost
