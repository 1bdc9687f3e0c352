// What a run's summary, its report and the explanations point out of the rows, without
// changing any: rows that pay nothing (an amount that rounds to 0 in the minor unit, such as a
// residue of 2.8e-14), capital installments above the loan's balance, and loans whose
// deductions together are above the share of the salary base that HOST_SETTINGS sets.
// Amounts are compared as they are paid, in whole minor units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "refhost/store/loan_result.h"
#include "refhost/store/money_settings.h"
#include "refhost/store/payroll.h"

namespace cuopr::refhost {

struct RowPayingNothing {
  std::string concept_code;
  double amount = 0.0;
};

// What a loan's rows show to look at; empty when nothing.
struct LoanLook {
  std::vector<RowPayingNothing> paying_nothing;
  // The capital row above the balance that O_SLDMSP answered: both in minor units.
  std::optional<std::pair<std::int64_t, std::int64_t>> capital_over_balance;
  // The loan's payable rows together above the share of its salary base: both in minor units.
  std::optional<std::pair<std::int64_t, std::int64_t>> deductions_over_share;
  bool empty() const { return paying_nothing.empty() && !capital_over_balance && !deductions_over_share; }
};

// The look at one loan's result, whose rows carry their payable amounts.
LoanLook look_at_loan(const Loan& loan, const Payroll& payroll, const LoanResult& result);

// The sentences that name what the look found, one each ("K05 2.842170943040401e-14 pays
// 0.00: it is no deduction"), in the words of the summary, the report and the explanations.
std::vector<std::string> look_sentences(const LoanLook& look, const MoneySettings& money);

// A run's looks, loan by loan in loan order: counts, the sums of what is over, and the first
// loans of each kind with their sentences.
class LoansToLookAt {
public:
  static constexpr std::size_t kLoansNamed = 20;
  void add(const Loan& loan, const LoanLook& look, const MoneySettings& money);

  std::size_t rows_paying_nothing() const { return rows_paying_nothing_; }
  std::size_t capital_over_balance() const { return capital_over_balance_; }
  std::int64_t capital_excess() const { return capital_excess_; }  // minor units
  std::size_t deductions_over_share() const { return deductions_over_share_; }
  std::int64_t share_excess() const { return share_excess_; }  // minor units
  // "EMPLEADO 'E01', N_PRESTAMO 'L-7': <sentence>", the first kLoansNamed loans that have any.
  const std::vector<std::string>& named() const { return named_; }
  std::size_t loans() const { return loans_; }

private:
  std::size_t rows_paying_nothing_ = 0;
  std::size_t capital_over_balance_ = 0;
  std::int64_t capital_excess_ = 0;
  std::size_t deductions_over_share_ = 0;
  std::int64_t share_excess_ = 0;
  std::size_t loans_ = 0;
  std::vector<std::string> named_;
};

// The summary's lines of the looks ("  rows that pay nothing: ..."); empty when none.
std::string looks_summary(const LoansToLookAt& looks, const MoneySettings& money);

}  // namespace cuopr::refhost
