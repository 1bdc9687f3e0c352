// The additional charge in words: whether the loan has one, its minimum amount and balance,
// and the charge prorated over the period's days with the payroll type's factor and divisor.
#include "refhost/explain/sections.h"
#include "refhost/explain/sentence_words.h"

namespace cuopr::refhost {
namespace {

// False when a rule ended the step before the charge.
bool charge(const NoteIndex& n, std::vector<std::string>& lines) {
  constexpr std::string_view step = "additional_charge";
  // The rules are told in the order they are tested, and the first one that fails ends the
  // function, so later figures are read only when the rules before them held.
  if (!n.applied(step, "charge_concept")) {
    lines.push_back("No additional-charge concept (CMP:CPTO_A is blank): no charge.");
    return false;
  }
  const std::string rate = exact(n.real(step, "MSP:Porc_Cargo"));
  if (!n.applied(step, "charge_rate")) {
    lines.push_back("MSP:Porc_Cargo " + rate + " is not greater than 0: no charge.");
    return false;
  }
  const std::string valor = exact(n.real(step, "MSP:Valor"));
  const std::string minimum = exact(n.real(step, "CMP:Valor_Min"));
  if (!n.applied(step, "above_minimum")) {
    lines.push_back("MSP:Valor " + valor + " is not above CMP:Valor_Min " + minimum + ": no charge.");
    // True although there is no charge, as for a balance not greater than 0: charge_section then
    // goes on to the posting sentence.
    return true;
  }
  lines.push_back("MSP:Valor " + valor + " is above CMP:Valor_Min " + minimum + ".");
  lines.push_back(period_days_sentence(n, step));
  if (!n.applied(step, "positive_balance")) {
    lines.push_back(capitalized(balance_words(n, step)) + " is not greater than 0: no charge.");
    return true;
  }
  lines.push_back(capitalized(balance_words(n, step)) + " is greater than 0.");
  lines.push_back("MSP:Porc_Cargo " + rate + " % of MSP:Valor " + valor + ", for " +
                  whole_text(n.whole(step, "Dias#")) + " days, times TNM:Factor " + exact(n.real(step, "TNM:Factor")) +
                  ": " + exact(n.real(step, "numerator")) + ".");
  // The module notes the denominator already multiplied, so a TNM:Divisor of 30 is shown as 30 x
  // 1000 = 30000.
  const std::string divisor =
      "TNM:Divisor " + exact(n.real(step, "TNM:Divisor")) + " x 1000 = " + exact(n.real(step, "denominator"));
  // CargoAd$ is read only on the branch where the division took place.
  if (n.applied(step, "zero_divisor"))
    lines.push_back(divisor + ": a divisor of 0 makes no charge (the division is not made).");
  else
    lines.push_back("Divided by " + divisor + ": " + exact(n.real(step, "CargoAd$")) + ".");
  return true;
}

}  // namespace

// Built last, so a row it takes is the one after the capital and interest rows, where those were
// posted.
ExplanationSection charge_section(const NoteIndex& n, PostedRows& rows) {
  const std::string concept_code = concept_of(n, "CMP:CPTO_A");
  ExplanationSection s{concept_code.empty() ? "Additional charge" : "Additional charge (" + concept_code + ")", {}};
  // CargoAd$ may have no note when a rule left the charge out; the reason then gives it as 0.
  if (charge(n, s.lines))
    s.lines.push_back(rows.sentence(
        n, "charge_row",
        "the charge, " + exact(n.real("additional_charge", "CargoAd$").value_or(0.0)) + ", is not greater than 0."));
  return s;
}

}  // namespace cuopr::refhost
