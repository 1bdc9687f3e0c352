/*
 * Finds amounts that cannot be paid or totalled and explains them on the terminal. While loans are
 * worked, each row either gets its payable amount in minor units or is noted with its loan's
 * position; the noted rows are reported later in one go, with the inputs behind them. The totals
 * by concept have a test of their own, since finite rows can still add up to something that is
 * not.
 */
#include "refhost/run/finite_rows.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>

#include "host/host_records.h"
#include "refhost/store/data_fault.h"
#include "refhost/store/store.h"
#include "refhost/terminal/voice.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/number_literal.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// Gathers in one line the amounts from the loan's records and the answers for salary base and
// balance, so that a reader can trace a bad result. The const_casts are there because the record
// views take a pointer to non-const bytes; the fields are just read here.
std::string inputs_of(HostAnswers& answers, const Payroll& p, const Loan& loan) {
  const MspRecord msp{{const_cast<std::uint8_t*>(loan.msp.data()), CUOPR_MSP_SIZE}};
  const TnmRecord tnm{{const_cast<std::uint8_t*>(p.period.tnm.data()), CUOPR_TNM_SIZE}};
  std::string text = "MSP Valor " + number_literal(msp.Valor()) + ", Valor_P " + number_literal(msp.Valor_P()) +
                     ", I " + number_literal(msp.I()) + ", Cuota " + number_literal(msp.Cuota()) + ", Porc_Cargo " +
                     number_literal(msp.Porc_Cargo());
  // Stays empty for a loan without a concept set, which also leaves out the CMP part; the balance
  // is then asked for with an empty concept.
  std::string_view capital_concept;
  if (loan.concept_set != kNoConceptSet) {
    const ConceptSet& set = p.concept_sets[loan.concept_set];
    const CmpRecord cmp{{const_cast<std::uint8_t*>(set.cmp.data()), CUOPR_CMP_SIZE}};
    capital_concept = clip(cmp.CPTO_K());
    text += "; CMP " + sql_quoted(set.key) + " AjusteSld " + number_literal(cmp.AjusteSld()) + ", Valor_Min " +
            number_literal(cmp.Valor_Min());
  }
  text += "; TNM " + sql_quoted(p.period.payroll_type) + " Divisor " + number_literal(tnm.Divisor()) + ", Factor " +
          number_literal(tnm.Factor()) + ", Dias_Max " + number_literal(tnm.Dias_Max());
  // What the routines answered the call.
  const std::optional<double> base = answers.salary_base(loan.employee);
  // A missing HSL row is told apart from a base of 0.
  text += base ? "; HSL Base " + number_literal(*base) : "; no HSL row";
  text += "; balance " + number_literal(answers.balance(loan.employee, loan.number, capital_concept));
  return text;
}

}  // namespace

// With 2 decimals, an amount of 1234.56 gets the payable 123456. A row that has no payable amount
// stays in the result with its payable field untouched, so the caller must look at found before
// using the rows.
void note_non_finite_rows(std::size_t loan, LoanResult& result, int decimals, std::vector<NonFiniteRow>& found) {
  for (auto& row : result.rows) {
    const std::optional<std::int64_t> payable = payable_minor_units(row.amount, decimals);
    if (payable)
      row.payable = *payable;
    else
      found.push_back({loan, row.concept_code, row.amount});
  }
}

// The positions in rows must be those of this payroll's loans. The closing line is said even for
// an empty list, so call this when there is something to report.
void report_non_finite_rows(Store& store, const Payroll& p, std::vector<NonFiniteRow> rows) {
  // Workers hand their loans in as each is done: the report is in loan order all the same.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.loan < b.loan; });
  for (const auto& row : rows) {
    const Loan& loan = p.loans[row.loan];
    say("fault of the run: MSP (" + loan_name(loan) + ") concept " + sql_quoted(row.concept_code) +
        ": the module's amount is " + number_literal(row.amount) +
        (std::isfinite(row.amount) ? ", too large to pay in whole minor units of the currency,"
                                   : ", no finite number,") +
        " and is not posted; the loan's amounts: " + inputs_of(store.answers(), p, loan));
  }
  say(std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows") +
      " with no amount that can be paid; nothing was written or committed");
}

// Doubles can overflow in a sum: 1e308 plus 1e308 is infinity. The message takes it that the rows
// themselves have already passed the row check. True means that a bad total was found and the run
// must not commit.
bool report_non_finite_totals(const RowTotals& totals) {
  std::size_t found = 0;
  for (const auto& [code, t] : totals.by_concept()) {
    if (std::isfinite(t.total)) continue;
    say("fault of the run: concept " + sql_quoted(code) + ": the total of its " + std::to_string(t.rows) + " rows is " +
        number_literal(t.total) + ", no finite number, though each row is one");
    ++found;
  }
  if (found > 0)
    say(std::to_string(found) + (found == 1 ? " concept" : " concepts") +
        " with no finite total; nothing was written or committed");
  return found > 0;
}

}  // namespace cuopr::refhost
