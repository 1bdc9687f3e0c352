/*
 * Puts what was paid on a loan, and why, into words for the employee. employee_loan takes the
 * amount of each part from the rows and the reasons from the notes, and joins the two by the
 * concept codes noted in the step "start". When the notes also hold a balance, it works out the
 * balance after the period and the next installment in whole minor units. employee_loan_text then
 * prints the finished EmployeeLoan, without going back to the notes. With no notes, the rows and
 * their total still stand, but without reasons or balances.
 */
#include "refhost/explain/employee_words.h"

#include <algorithm>
#include <stdexcept>

#include "refhost/explain/sections.h"
#include "refhost/explain/sentence_words.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

// Chooses sentences by asking the index which rules applied; capital, interest and charge each
// give the reasons for one concept. The index is held by reference, so it must outlive this
// object.
class Words {
public:
  Words(const NoteIndex& n, int decimals) : n_(n), decimals_(decimals) {}

  // An amount of the notes as it would be paid; "?" when it was not noted.
  std::string paid(std::optional<double> value) const {
    // The units are also missing when payable_minor_units gives none for a noted value, so that
    // case ends as "?" too.
    const auto units = value ? payable_minor_units(*value, decimals_) : std::nullopt;
    return units ? paid_text(*units, decimals_) : std::string("?");
  }

  std::vector<std::string> capital() const {
    std::vector<std::string> out;
    // With an empty list, employee_loan adds no "nothing this period" part for the concept.
    if (!n_.applied("movements", "capital_concept")) return out;
    if (n_.applied("base_installment", "installment_is_cuota")) {
      out.push_back("The installment is the fixed amount agreed for the loan, " +
                    paid(n_.real("base_installment", "MSP:Cuota")) + ".");
    } else {
      // In this branch MSP:Cuota is a percentage, noted in hundredths when that rule applied: 1250
      // is then shown as 12.5 %.
      const double cuota = n_.real("base_installment", "MSP:Cuota").value_or(0.0);
      const double percent = n_.applied("base_installment", "hundredths") ? cuota / 100.0 : cuota;
      out.push_back("The installment is " + exact(percent) + " % of the salary base of " +
                    paid(n_.real("base_installment", "HSL:Base")) + ": " +
                    paid(n_.real("base_installment", "percentage_installment")) + ".");
    }
    // The rules from here on can apply together, so each adds its own sentence instead of ending
    // the list.
    if (n_.applied("normal_interest", "installment_cap"))
      out.push_back("It was lowered to what was left to pay with the interest: " +
                    paid(n_.real("normal_interest", "balance_plus_interest")) + ".");
    if (n_.applied("installment_type", "interest_taken_out"))
      out.push_back("The installment includes the interest, so the interest of " +
                    paid(n_.real("installment_type", "Interes$")) + " was taken out of it, leaving " +
                    paid(n_.real("installment_type", "CuotaK$")) + ".");
    if (n_.applied("not_positive", "not_positive"))
      out.push_back("Nothing was left of the installment, so no capital was taken this period.");
    if (n_.applied("balance_cap", "balance_cap"))
      out.push_back("The installment was lowered to what was left to pay: " + paid(n_.real("balance_cap", "CuotaK$")) +
                    ".");
    // An installment that is zero, negative or not noted belongs here; the branch below would say
    // it was lowered to 0.00 or "?".
    if (n_.applied("movement_cap", "movement_cap") && !(n_.real("movement_cap", "CuotaK$").value_or(0.0) > 0.0))
      out.push_back("What was paid at the counter this period, " + paid(n_.real("movement_cap", "TotLib$")) +
                    ", covers what was left to pay, so no installment was taken.");
    else if (n_.applied("movement_cap", "movement_cap"))
      out.push_back("What was paid at the counter this period, " + paid(n_.real("movement_cap", "TotLib$")) +
                    ", counts against the loan, so the installment was lowered to " +
                    paid(n_.real("movement_cap", "CuotaK$")) + ".");
    return out;
  }

  std::vector<std::string> interest() const {
    std::vector<std::string> out;
    // Class P is settled first and returns, because its share of the salary replaces the interest
    // rules tested below.
    if (n_.applied("loan_class", "class_p")) {
      out.push_back(
          "This loan is an advance on the salary: a share of the salary goes to what is left to pay, "
          "and it bears no interest.");
      if (n_.applied("class_p", "balance_limit")) out.push_back("The amount was lowered to what was left to pay.");
      return out;
    }
    if (!n_.applied("loan_class", "interest_class") || !n_.applied("interest_method", "interest_concept")) {
      out.push_back("This loan bears no interest.");
      return out;
    }
    if (n_.applied("interest_method", "normal_method")) {
      out.push_back("The interest is that of the days of the period on what was left to pay.");
      return out;
    }
    constexpr std::string_view step = "elapsed_days_interest";
    // Tested before interest_due, so that a loan without this date gets this reason even when
    // interest_due did not apply either.
    if (n_.applied(step, "no_last_interest_date")) {
      out.push_back("No interest was due: the loan has no date of its last interest yet.");
    } else if (!n_.applied(step, "interest_due")) {
      out.push_back("No interest was due this period: it falls due next on " +
                    date_words(n_.whole(step, "next_interest_day")) + ".");
    } else {
      out.push_back("The interest is that of the days since the last interest, on " +
                    date_words(n_.whole(step, "MSP:F_Ult_Int")) + ".");
    }
    return out;
  }

  std::vector<std::string> charge() const {
    constexpr std::string_view step = "additional_charge";
    // The tests stop at the first condition that fails, so the employee reads one reason only.
    // Without a charge concept there is nothing to explain, and the list stays empty.
    if (!n_.applied(step, "charge_concept")) return {};
    if (!n_.applied(step, "charge_rate")) return {"This loan has no charge."};
    if (!n_.applied(step, "above_minimum"))
      return {"No charge: the loan's amount is not above the least that bears one."};
    if (!n_.applied(step, "positive_balance")) return {"No charge: nothing was left to pay."};
    return {"The charge is " + exact(n_.real(step, "MSP:Porc_Cargo")) + " % of the loan's amount of " +
            paid(n_.real(step, "MSP:Valor")) + ", for the " + whole_text(n_.whole(step, "Dias#")) +
            " days of the period."};
  }

private:
  const NoteIndex& n_;
  int decimals_;
};

// A concept without a name keeps its bare code, which avoids a title such as "K01 (K01)".
std::string title_of(const ConceptNames& names, const std::string& code) {
  const std::string name = concept_name_or_code(names, code);
  return name == code ? code : name + " (" + code + ")";
}

// Signed overflow is undefined in C++, so the sum goes through the checked builtin, and a total
// that does not fit throws instead of being shown wrong.
std::int64_t plus(std::int64_t a, std::int64_t b) {
  if (__builtin_add_overflow(a, b, &a))
    throw std::overflow_error("a total is beyond a 64-bit whole number of minor units");
  return a;
}

}  // namespace

std::string paid_text(std::int64_t units, int decimals) {
  const std::string plain = minor_units_text(units, decimals);
  const bool negative = !plain.empty() && plain[0] == '-';
  const std::size_t point = plain.find('.');
  const std::size_t whole_end = point == std::string::npos ? plain.size() : point;
  // Grouping starts after the sign; otherwise -123.00 would come out as "-,123.00".
  const std::size_t first = negative ? 1 : 0;
  std::string whole;
  for (std::size_t i = first; i < whole_end; ++i) {
    // A comma goes in wherever a multiple of three whole digits is left: in "1234.56" whole_end is
    // 4, so at i = 1 three are left and the result is "1,234.56".
    if (i > first && (whole_end - i) % 3 == 0) whole += ',';
    whole += plain[i];
  }
  return (negative ? "-" : "") + whole + plain.substr(whole_end);
}

// Works in three passes: the rows become parts and totals, then concepts with unused reasons
// become parts without an amount, and last come the balances. Each of the last two needs what the
// pass before it left behind.
EmployeeLoan employee_loan(const NoteIndex* notes, const std::vector<PaidRow>& rows, const ConceptNames& names,
                           int decimals) {
  EmployeeLoan out;
  std::string capital, interest, charge;
  std::vector<std::string> capital_why, interest_why, charge_why;
  if (notes != nullptr) {
    const Words words(*notes, decimals);
    capital = concept_of(*notes, "CMP:CPTO_K");
    interest = concept_of(*notes, "CMP:CPTO_I");
    charge = concept_of(*notes, "CMP:CPTO_A");
    capital_why = words.capital();
    interest_why = words.interest();
    charge_why = words.charge();
  }
  // Finds the list of reasons for a code. The empty code is turned away first, because capital,
  // interest and charge are empty without notes and would match it.
  auto why_of = [&](const std::string& code) -> std::vector<std::string>* {
    if (code.empty()) return nullptr;
    if (code == capital) return &capital_why;
    if (code == interest) return &interest_why;
    if (code == charge) return &charge_why;
    return nullptr;
  };
  std::int64_t capital_paid = 0;
  for (const auto& row : rows) {
    EmployeeLoanPart part{row.concept_code, title_of(names, row.concept_code), row.payable, {}};
    if (auto* why = why_of(row.concept_code)) {
      // The first row of a concept takes the reasons and leaves the list empty. A second row of
      // the same concept thus does not repeat them, and the loop below does not take the concept
      // for unpaid.
      part.why = std::move(*why);
      why->clear();
    }
    // Only capital lowers the balance; interest and charge count in the total alone.
    if (!capital.empty() && row.concept_code == capital) capital_paid = plus(capital_paid, row.payable);
    out.total = plus(out.total, row.payable);
    out.parts.push_back(std::move(part));
  }
  // What a concept of the loan took nothing for, and why.
  for (auto* code : {&capital, &interest, &charge}) {
    std::vector<std::string>* why = why_of(*code);
    // Reasons still present here were claimed by no row, so the concept gets a part whose payable
    // is empty, printed as "nothing this period".
    if (why == nullptr || why->empty()) continue;
    out.parts.push_back({*code, title_of(names, *code), std::nullopt, std::move(*why)});
    why->clear();
  }
  if (notes == nullptr || capital.empty()) return out;
  // Without a noted balance that converts to minor units, the function ends here and the fields
  // for the balances and the next installment stay empty.
  const auto balance = notes->real("balance_cap", "balance");
  const auto before = balance ? payable_minor_units(*balance, decimals) : std::nullopt;
  if (!before) return out;
  out.balance_before = *before;
  out.balance_after = plus(*before, -capital_paid);
  const auto planned = notes->real_before("balance_cap", "CuotaK$");
  const auto installment = planned ? payable_minor_units(*planned, decimals) : std::nullopt;
  // A balance below zero counts as paid off too; employee_loan_text adds its own line for that
  // case.
  out.paid_off = *out.balance_after <= 0;
  if (installment) {
    const bool fixed = notes->applied("base_installment", "installment_is_cuota");
    // A percentage installment is held to the balance that remains: 8000 planned with 5000 left
    // gives 5000. If more was taken than was owed, that balance is negative and the outer max
    // makes the result 0.
    out.next_installment = std::max<std::int64_t>(0, fixed ? *installment : std::min(*installment, *out.balance_after));
  }
  return out;
}

std::string employee_loan_text(const EmployeeLoan& loan, int decimals, const std::string& indent) {
  std::string out;
  for (const auto& part : loan.parts) {
    out += indent + shown_message(part.title) + ": " +
           (part.payable ? paid_text(*part.payable, decimals) : std::string("nothing this period")) + "\n";
    for (const auto& why : part.why) out += indent + "  " + why + "\n";
  }
  out += indent + "Deducted for this loan: " + paid_text(loan.total, decimals) + "\n";
  // Only balance_before is tested although both are read: employee_loan sets the two together, and
  // other code that fills an EmployeeLoan must do the same.
  if (loan.balance_before)
    out += indent + "Left to pay: " + paid_text(*loan.balance_before, decimals) + " before the period, " +
           paid_text(*loan.balance_after, decimals) + " after it\n";
  if (loan.balance_after && *loan.balance_after < 0)
    out += indent + "More was taken than was left to pay: ask the payroll office about it\n";
  // paid_off has to be asked first, since next_installment can also be set on a paid-off loan, and
  // would then announce a further installment, even one of 0.00.
  if (loan.paid_off)
    out += indent + "Next period: nothing more is left to pay on this loan\n";
  else if (loan.next_installment)
    out += indent + "Next period, if nothing changes: an installment of " +
           paid_text(*loan.next_installment, decimals) + ", with the interest and charge then due\n";
  return out;
}

}  // namespace cuopr::refhost
