// The interest in words: the method and where it came from, then the normal interest (the
// period's days at the yearly rate) or the elapsed-days interest (the due test and the days
// since the last interest date); for class "P" the class-P amount and its three limits.
#include "host/storage_forms.h"
#include "refhost/explain/sections.h"
#include "refhost/explain/sentence_words.h"

namespace cuopr::refhost {
namespace {

// The method comes either from the loan's own MSP:TpCalcInt or, when system_setting applied, from
// the system setting, whose default and answer are then quoted too. The choice is worded once and
// ends either sentence.
void method(const NoteIndex& n, std::vector<std::string>& lines) {
  constexpr std::string_view step = "interest_method";
  const std::string setting = setting_words(n, step, "MSP:TpCalcInt");
  const bool normal = n.applied(step, "normal_method");
  const std::string chosen =
      normal ? "normal interest, over the days of the period."
             : "elapsed-days interest, from the last interest date (every method but \"N\" chooses it).";
  if (n.applied(step, "system_setting"))
    lines.push_back(setting + ", so the system setting \"MSP:TpCalcInt\" is asked (its default " +
                    quoted(n.text(step, "system_default")) + ") and answers " + quoted(n.text(step, "LOC:TpCalcInt")) +
                    ": " + chosen);
  else
    lines.push_back(setting + ": " + chosen);
}

std::string basis_words(const NoteIndex& n, std::string_view step) {
  return "MSP:Base_Dias is " + quoted(n.text(step, "MSP:Base_Dias"));
}

std::string rate_sentence(const NoteIndex& n, std::string_view step) {
  return "Rate for the period: MSP:I " + exact(n.real(step, "MSP:I")) + " / 100 / " + exact(n.real(step, "DiaAno$")) +
         " x " + exact(n.real(step, "DiaInt$")) + " days = " + exact(n.real(step, "PrcInt$")) + ".";
}

void rounded_interest(const NoteIndex& n, std::string_view step, std::vector<std::string>& lines) {
  // Where the step lowered the balance first, the lowered one is the factor; with SldTtl$ the
  // product shown would not match the noted unrounded_interest.
  const std::string balance =
      n.find(step, "lowered_balance") ? exact(n.real(step, "lowered_balance")) : exact(n.real(step, "SldTtl$"));
  lines.push_back("Interest: " + balance + " x " + exact(n.real(step, "PrcInt$")) + " = " +
                  exact(n.real(step, "unrounded_interest")) +
                  ", rounded to whole units: " + exact(n.real(step, "rounded_interest")) + ".");
  // The line above keeps the rounded figure as it was, and the floor is told after it: a rounded
  // interest of -3 is shown first, then the 0 it becomes.
  if (n.applied(step, "interest_floor")) lines.push_back("That is not greater than 0, so the interest is 0.");
}

void normal_interest(const NoteIndex& n, std::vector<std::string>& lines) {
  constexpr std::string_view step = "normal_interest";
  lines.push_back(period_days_sentence(n, step));
  lines.push_back(rounded_balance_sentence(n, step));
  if (n.applied(step, "calendar_year"))
    lines.push_back(basis_words(n, step) + ": a year of " + exact(n.real(step, "DiaAno$")) +
                    " days, the calendar year of " + date_words(n.whole("start", "CPR:F_Fin")) + ".");
  else
    lines.push_back(basis_words(n, step) + ", not \"J\": a year of 360 days.");
  lines.push_back(rate_sentence(n, step));
  rounded_interest(n, step, lines);
  // With an installment of 300, an interest of 100 and a rate of 0.01, the reduction is (300 -
  // 100) x 0.01 = 2, and the interest becomes 100 - 2 = 98.
  if (n.applied(step, "class_v_reduction")) {
    // The reduction starts from the interest after the floor. The note rounded_interest holds the
    // figure before it, so an applied floor has to put 0 here.
    const double before = n.applied(step, "interest_floor") ? 0.0 : n.real(step, "rounded_interest").value_or(0.0);
    lines.push_back("Class \"V\": the interest is lowered by the rate on the installment less the interest: (" +
                    exact(n.real(step, "CuotaK$")) + " - " + exact(before) + ") x " + exact(n.real(step, "PrcInt$")) +
                    " = " + exact(n.real(step, "unrounded_reduction")) +
                    ", rounded to whole units: " + exact(n.real(step, "reduction")) + "; " + exact(before) + " - " +
                    exact(n.real(step, "reduction")) + " = " + exact(n.real(step, "Interes$")) + ".");
  } else if (clip(n.text("loan_class", "MSP:Clase").value_or("")) == "V") {
    // Reached only for class "V" without the reduction. Other classes get no line, as the rule
    // does not concern them.
    lines.push_back("Class \"V\", but the installment, " + exact(n.real(step, "CuotaK$")) +
                    ", is not greater than 0: the interest is not lowered.");
  }
}

// Interest is due when the next interest day is not after the period's end, so the same day counts
// as due. A last date of 1 March plus 30 days is 31 March: due in a period that ends on 31 March,
// not in one that ends on 30 March.
void due_test(const NoteIndex& n, std::vector<std::string>& lines) {
  constexpr std::string_view step = "elapsed_days_interest";
  // Without a note the stretch counts as 0, and the period's end is then given alone, without
  // reading stretched_period_end.
  const std::int32_t extra = n.whole(step, "DiasExc#").value_or(0);
  std::string end = "the period's end " + date_words(n.whole("start", "CPR:F_Fin"));
  if (extra != 0)
    end += " stretched by DiasExc# " + std::to_string(extra) + " days at the end of February, " +
           date_words(n.whole(step, "stretched_period_end"));
  const bool due = n.applied(step, "interest_due");
  lines.push_back("MSP:F_Ult_Int " + date_words(n.whole(step, "MSP:F_Ult_Int")) + " plus MSP:Per_I " +
                  whole_text(n.whole(step, "MSP:Per_I")) + " days is " +
                  date_words(n.whole(step, "next_interest_day")) + (due ? ", not after " : ", after ") + end +
                  (due ? ": interest is due." : ": no interest is due this period."));
}

// The two filled values are told first because the due test below works with them. A loan without
// dates, or one not yet due, leaves the function early, and interest_section still adds its
// posting sentence.
void elapsed_days_interest(const NoteIndex& n, std::vector<std::string>& lines) {
  constexpr std::string_view step = "elapsed_days_interest";
  lines.push_back(period_days_sentence(n, step));
  if (n.applied(step, "last_interest_date_filled"))
    lines.push_back("MSP:F_Ult_Int is empty: it takes the loan's date MSP:F_Prestamo, " +
                    date_words(n.whole(step, "MSP:F_Prestamo")) + ", in the loan's record.");
  if (n.applied(step, "interest_period_filled"))
    lines.push_back("MSP:Per_I is 0: it takes the days that count, " + whole_text(n.whole(step, "MSP:Per_I")) +
                    ", in the loan's record.");
  lines.push_back(rounded_balance_sentence(n, step));
  // Has to come before due_test, which would otherwise word a next interest day counted from an
  // empty date.
  if (n.applied(step, "no_last_interest_date")) {
    lines.push_back(
        "The loan has neither a last interest date nor a loan date: no interest is due (rather than "
        "interest counted from day 0).");
    return;
  }
  due_test(n, lines);
  if (!n.applied(step, "interest_due")) return;

  // FFinInt$ is the day the count stops at, which is earlier than the period's end when the period
  // was shortened.
  lines.push_back("Interest runs from " + date_words(n.whole(step, "MSP:F_Ult_Int")) + " to " +
                  date_words(n.whole(step, "FFinInt$")) +
                  (n.applied(step, "period_shortened") ? ", the last day that TNM:Dias_Max lets the period count."
                                                       : ", the period's end."));
  // The two bases differ in the days as well as in the year: from 1 March to 1 April is 31
  // calendar days, but 30 on the 360-day count.
  if (n.applied(step, "calendar_year"))
    lines.push_back(basis_words(n, step) + ": " + exact(n.real(step, "DiaInt$")) + " calendar days, over the " +
                    exact(n.real(step, "DiaAno$")) + " days of the calendar year of " +
                    date_words(n.whole("start", "CPR:F_Fin")) + ".");
  else
    lines.push_back(basis_words(n, step) + ", not \"J\": " + whole_text(n.whole(step, "days_360")) +
                    " days on the 360-day count (30-day months), over a year of 360 days.");
  lines.push_back(rate_sentence(n, step));
  // Here class "V" lowers the balance before the interest is worked out, while the normal method
  // lowers the interest afterwards. A balance of 1000 less an installment of 300 is 700, which at
  // a rate of 0.01 gives 7.
  if (n.applied(step, "class_v_lowering"))
    lines.push_back("Class \"V\": the balance is first lowered by the installment: " + exact(n.real(step, "SldTtl$")) +
                    " - " + exact(n.real(step, "CuotaK$")) + " = " + exact(n.real(step, "lowered_balance")) + ".");
  rounded_interest(n, step, lines);
}

// CuotaPor$, the percentage amount, is both a term of the sum and its upper limit. With a
// percentage amount of 100 and a MSP:Valor of 1000, a MSP:Valor_P of 950 gives 50; one of 800
// gives -100, raised to 0; one of 1200 gives 300, cut to 100.
void class_p_amount(const NoteIndex& n, std::vector<std::string>& lines) {
  constexpr std::string_view step = "class_p";
  if (!n.applied(step, "interest_concept")) {
    lines.push_back("No interest concept (CMP:CPTO_I is blank): no class-P amount.");
    return;
  }
  const std::string cuota = exact(n.real(step, "MSP:Cuota"));
  const std::string base = exact(n.real(step, "HSL:Base"));
  const std::string amount = exact(n.real(step, "CuotaPor$"));
  if (n.applied(step, "hundredths"))
    lines.push_back("MSP:Cuota " + cuota + " is above 100, so it counts in hundredths of a percent of HSL:Base: " +
                    base + " x " + cuota + " / 10000 = " + amount + ".");
  else
    lines.push_back("MSP:Cuota " + cuota + " is a percent of HSL:Base: " + base + " x " + cuota + " / 100 = " + amount +
                    ".");
  lines.push_back("MSP:Valor_P " + exact(n.real(step, "MSP:Valor_P")) + " plus " + amount + ", less MSP:Valor " +
                  exact(n.real(step, "MSP:Valor")) + ": " + exact(n.real(step, "unlimited_amount")) + ".");
  if (n.applied(step, "lower_limit")) lines.push_back("That is not greater than 0, so the amount is 0.");
  if (n.applied(step, "upper_limit"))
    lines.push_back("That is more than the percentage amount, so the amount is " + amount + ".");
  lines.push_back(rounded_balance_sentence(n, step));
  // Tested after the other two limits. A balance equal to the amount counts as limiting, though
  // the amount then stays the same; a balance of 40 against an amount of 50 gives 40.
  if (n.applied(step, "balance_limit"))
    lines.push_back("Limited by the balance: the rounded balance " + exact(n.real(step, "SldTtl$")) +
                    " is not more than the amount, so the amount is " + exact(n.real(step, "Interes$")) + ".");
  else
    lines.push_back("The rounded balance " + exact(n.real(step, "SldTtl$")) + " is more than the amount, " +
                    exact(n.real(step, "Interes$")) + ": no limit.");
}

}  // namespace

// Words one of three things: the class-P amount, the reason why there is no interest, or the
// interest by its method. Class P and the interest share the interest_row rule, so this section
// takes at most one row from rows, between the capital section and the charge section.
ExplanationSection interest_section(const NoteIndex& n, PostedRows& rows) {
  const std::string concept_code = concept_of(n, "CMP:CPTO_I");
  const std::string of = concept_code.empty() ? "" : " (" + concept_code + ")";
  const bool class_p = n.applied("loan_class", "class_p");
  ExplanationSection s{(class_p ? "Class-P amount" : "Interest") + of, {}};
  // The tests run from the class to the concept to the method, so a loan without interest is
  // explained by the first cause that holds.
  if (class_p) {
    class_p_amount(n, s.lines);
  } else if (!n.applied("loan_class", "interest_class")) {
    s.lines.push_back("MSP:Clase is " + quoted(n.text("loan_class", "MSP:Clase")) +
                      ", neither \"A\", \"V\" nor \"P\" (case counts): no interest and no class-P amount.");
  } else if (!n.applied("interest_method", "interest_concept")) {
    s.lines.push_back("No interest concept (CMP:CPTO_I is blank): no interest.");
  } else {
    method(n, s.lines);
    if (n.applied("interest_method", "normal_method"))
      normal_interest(n, s.lines);
    else
      elapsed_days_interest(n, s.lines);
  }
  // Has to come before sentence(), which without notes of the rows step would give a figure not
  // greater than 0 as the reason, whatever the interest was.
  if (!n.has_step("rows")) {
    s.lines.push_back("Nothing posted: the call ended at the stop prompt before its rows.");
    return s;
  }
  // Takes the last Interes$ noted before the rows step, whichever branch it came from. Where none
  // was noted the reason gives 0.
  s.lines.push_back(rows.sentence(n, "interest_row",
                                  std::string(class_p ? "the class-P amount, " : "the interest, ") +
                                      exact(n.real_before("rows", "Interes$").value_or(0.0)) +
                                      ", is not greater than 0."));
  return s;
}

}  // namespace cuopr::refhost
