/*
 * Compares a loan's rows, in whole minor units, with its balance and with a share of its salary
 * base, and words what stands out. look_at_loan finds, look_sentences words the findings of one
 * loan, LoansToLookAt adds them up over the run, and looks_summary prints the totals. The rows
 * must have their payable amounts filled in before look_at_loan, which reads them and does not
 * work them out. The wording needs the same MoneySettings as the look, because it reads
 * deduction_share without checking that it is set.
 */
#include "refhost/outputs/loans_to_look_at.h"

#include <cmath>

#include "host/host_records.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/number_text.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

std::string exact(double amount) { return number_text(amount, kRowSpelling); }

// A sum that would pass the top becomes INT64_MAX; wrapped to a negative number it would look as
// if it were under the limit.
void add_capped(std::int64_t& sum, std::int64_t amount) {
  if (__builtin_add_overflow(sum, amount, &sum)) sum = INT64_MAX;
}

}  // namespace

LoanLook look_at_loan(const Loan& loan, const Payroll& payroll, const LoanResult& result) {
  LoanLook look;
  const int decimals = payroll.money.decimals;
  std::int64_t deductions = 0;
  for (const auto& row : result.rows) {
    if (row.payable == 0) look.paying_nothing.push_back({row.concept_code, row.amount});
    add_capped(deductions, row.payable);
  }
  // Only an installment within one whole unit of the balance or above it can pay more than it.
  if (result.balance && loan.concept_set != kNoConceptSet && !result.rows.empty() &&
      result.rows.front().amount + 1.0 > *result.balance) {
    // The cast only satisfies the record's pointer type: the bytes are just read here, for the
    // capital concept's code.
    const CmpRecord cmp{{const_cast<std::uint8_t*>(payroll.concept_sets[loan.concept_set].cmp.data()), CUOPR_CMP_SIZE}};
    const auto balance = payable_minor_units(*result.balance, decimals);
    const QueueRow& capital = result.rows.front();
    // Only a first row with the capital concept's code counts. With two decimals, a payable 10050
    // against a balance of 100.00 (10000) is kept as the pair 10050 and 10000.
    if (capital.concept_code == clip(cmp.CPTO_K()) && balance && capital.payable > *balance)
      look.capital_over_balance = std::make_pair(capital.payable, *balance);
  }
  if (payroll.money.deduction_share && !result.rows.empty()) {
    // With a salary base of 1000.00, a share of 0.5 and two decimals the limit is 50000:
    // deductions of 50000 pass, 50001 are pointed out. Without a limit in minor units nothing is
    // compared.
    const auto limit = payable_minor_units(result.salary_base * *payroll.money.deduction_share, decimals);
    if (limit && deductions > *limit) look.deductions_over_share = std::make_pair(deductions, *limit);
  }
  return look;
}

std::vector<std::string> look_sentences(const LoanLook& look, const MoneySettings& money) {
  const int d = money.decimals;
  std::vector<std::string> out;
  for (const auto& row : look.paying_nothing)
    out.push_back(sql_text_shown(row.concept_code) + " " + exact(row.amount) + " pays " + minor_units_text(0, d) +
                  ": it is no deduction, and is not counted among the rows to pay.");
  if (const auto& c = look.capital_over_balance)
    out.push_back("The capital installment " + minor_units_text(c->first, d) + " is above the balance " +
                  minor_units_text(c->second, d) + " by " + minor_units_text(c->first - c->second, d) + ".");
  if (const auto& s = look.deductions_over_share)
    out.push_back("The deductions together, " + minor_units_text(s->first, d) + ", are above " +
                  deduction_share_text(*money.deduction_share) + " of the salary base (" +
                  minor_units_text(s->second, d) + ") by " + minor_units_text(s->first - s->second, d) + ".");
  return out;
}

void LoansToLookAt::add(const Loan& loan, const LoanLook& look, const MoneySettings& money) {
  // Loans without findings are not counted, so loans() is the number that need a look, not the
  // number in the run.
  if (look.empty()) return;
  ++loans_;
  rows_paying_nothing_ += look.paying_nothing.size();
  if (const auto& c = look.capital_over_balance) {
    ++capital_over_balance_;
    add_capped(capital_excess_, c->first - c->second);
  }
  if (const auto& s = look.deductions_over_share) {
    ++deductions_over_share_;
    add_capped(share_excess_, s->first - s->second);
  }
  // Stops only the texts: the counts and sums above already include this loan, so the totals stay
  // complete while the list stays short.
  if (named_.size() >= kLoansNamed) return;
  std::string text = loan_name(loan) + ":";
  for (const auto& sentence : look_sentences(look, money)) text += " " + sentence;
  named_.push_back(std::move(text));
}

std::string looks_summary(const LoansToLookAt& looks, const MoneySettings& money) {
  if (looks.loans() == 0) return {};
  const int d = money.decimals;
  std::string out;
  if (looks.rows_paying_nothing() > 0)
    out += "  " + std::to_string(looks.rows_paying_nothing()) + " rows pay nothing (their amounts round to " +
           minor_units_text(0, d) + "): they are no deductions and are not counted among the rows to pay\n";
  if (looks.capital_over_balance() > 0)
    out += "  " + std::to_string(looks.capital_over_balance()) +
           " loans deduct a capital installment above their balance, " + minor_units_text(looks.capital_excess(), d) +
           " over in all\n";
  if (looks.deductions_over_share() > 0)
    out += "  " + std::to_string(looks.deductions_over_share()) + " loans deduct more than " +
           deduction_share_text(*money.deduction_share) + " of the salary base, " +
           minor_units_text(looks.share_excess(), d) + " over in all\n";
  out += "  loans that need a look:\n";
  for (const auto& text : looks.named()) out += "    " + text + "\n";
  // With 23 loans to look at and 20 named, this line says 3 more.
  if (looks.loans() > looks.named().size())
    out += "    ... and " + std::to_string(looks.loans() - looks.named().size()) +
           " more (the report and the explanations name every one)\n";
  return out;
}

}  // namespace cuopr::refhost
