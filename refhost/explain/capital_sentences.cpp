// The capital installment in words: its base, what the interest step and the installment type
// did to it, the not-positive rule, the balance cap, the loan's movements and their cap.
#include "host/storage_forms.h"
#include "refhost/explain/sections.h"
#include "refhost/explain/sentence_words.h"

namespace cuopr::refhost {
namespace {

// Words the figures the module noted and computes none itself, so the sentence shows what the call
// worked with. The divisor follows the noted decision: a MSP:Cuota of 5 reads as base x 5 / 100,
// one of 150 as base x 150 / 10000.
void base_installment(const NoteIndex& n, std::vector<std::string>& lines) {
  constexpr std::string_view step = "base_installment";
  const std::string base_dev = setting_words(n, step, "MSP:BaseDev");
  const std::string cuota = exact(n.real(step, "MSP:Cuota"));
  // With the installment taken straight from MSP:Cuota there is no percentage to explain, so the
  // function ends before it reads HSL:Base and percentage_installment.
  if (n.applied(step, "installment_is_cuota")) {
    lines.push_back(base_dev + ": the installment is MSP:Cuota, " + cuota +
                    ", and neither the installment type, the balance nor the movements change it.");
    return;
  }
  lines.push_back(base_dev + ": the installment is a share of the salary base HSL:Base.");
  const std::string base = exact(n.real(step, "HSL:Base"));
  const std::string result = exact(n.real(step, "percentage_installment"));
  if (n.applied(step, "hundredths"))
    lines.push_back("MSP:Cuota " + cuota + " is above 100, so it counts in hundredths of a percent: " + base + " x " +
                    cuota + " / 10000 = " + result + ".");
  else
    lines.push_back("MSP:Cuota " + cuota + " is a percent (it is not above 100): " + base + " x " + cuota +
                    " / 100 = " + result + ".");
}

void normal_interest_cap(const NoteIndex& n, std::vector<std::string>& lines) {
  constexpr std::string_view step = "normal_interest";
  // An empty decision differs from one noted as false. Without the note there is nothing to tell
  // and no line is written, while a false one gets the "no limit" sentence below.
  if (!n.decision(step, "installment_cap")) return;
  const std::string sum = exact(n.real(step, "balance_plus_interest"));
  // When the cap applied, the sum is itself the new installment. Otherwise it is set against the
  // installment noted before this step, which real_before finds by stopping at the step's first
  // note.
  if (n.applied(step, "installment_cap"))
    lines.push_back("Limited by the normal interest to the rounded balance plus the interest: " + sum + ".");
  else
    lines.push_back("The rounded balance plus the interest, " + sum + ", is not below the installment of " +
                    exact(n.real_before(step, "CuotaK$")) + ": no limit.");
}

// Four outcomes, tested in this order: no interest concept, interest not included, included but
// left in, and taken out. The first three return with a line of their own; only the last one
// changes the installment.
void installment_type(const NoteIndex& n, std::vector<std::string>& lines) {
  constexpr std::string_view step = "installment_type";
  if (!n.applied(step, "interest_concept")) {
    lines.push_back("No interest concept (CMP:CPTO_I is blank): the installment type is not read.");
    return;
  }
  const std::string type = setting_words(n, step, "MSP:TipoCuota");
  if (!n.applied(step, "includes_interest")) {
    lines.push_back(type + ": the installment does not include the interest; nothing is taken out of it.");
    return;
  }
  if (!n.applied(step, "interest_taken_out")) {
    lines.push_back(type +
                    ": the installment includes the interest, but with \"MSP:BaseDev\" \"S\" it stays as it is.");
    return;
  }
  // Both kinds of loan note the figure as Interes$, so for class P only the word for it changes,
  // not the lookup.
  const std::string what = n.applied("loan_class", "class_p") ? "the class-P amount" : "the interest";
  // CuotaK$ stands on both sides of the subtraction: real_before gives the value noted before this
  // step, real the one noted in it. Notes of 500, 120 and 380 read as 500 - 120 = 380.
  const std::string before = exact(n.real_before(step, "CuotaK$"));
  const std::string interest = exact(n.real(step, "Interes$"));
  lines.push_back(type + ": the installment includes the interest, so " + what + " of " + interest +
                  " is taken out of it: " + before + " - " + interest + " = " + exact(n.real(step, "CuotaK$")) + ".");
}

// Writes a line only when the rule applied. The figure shown has to come from before the step,
// since the installment is 0 after it.
void not_positive(const NoteIndex& n, std::vector<std::string>& lines) {
  if (!n.applied("not_positive", "not_positive")) return;
  lines.push_back("The installment, " + exact(n.real_before("not_positive", "CuotaK$")) +
                  ", is not greater than 0: it becomes 0.");
}

// The decision of base_installment is asked again here: with "S" the balance has no say, so
// comparing it with the installment would mislead the reader.
void balance_cap(const NoteIndex& n, std::vector<std::string>& lines) {
  constexpr std::string_view step = "balance_cap";
  const std::string balance = balance_words(n, step);
  if (n.applied(step, "balance_cap"))
    lines.push_back("Limited by " + balance + ": the installment is " + exact(n.real(step, "CuotaK$")) + ".");
  else if (n.applied("base_installment", "installment_is_cuota"))
    lines.push_back(capitalized(balance) + " does not limit it: \"MSP:BaseDev\" is \"S\".");
  else
    lines.push_back(capitalized(balance) + " is not below the installment of " + exact(n.real(step, "CuotaK$")) +
                    ": no limit.");
}

// One line for one row of LIB, with item as its number counted from 1. The date, Valor, Abono and
// mark come first, then what became of the row: counted, with the total noted for it, or left out,
// with the reason.
std::string movement_sentence(const NoteIndex& n, std::int32_t item) {
  constexpr std::string_view step = "movements";
  // find() looks for the note whatever its kind. A row without a date note shows "?" instead of
  // being passed to date_words.
  const std::string date = n.find(step, "LIB:FECHA", item) ? date_words(n.whole(step, "LIB:FECHA", item)) : "?";
  std::string line = "  " + date + ": " + exact(n.real(step, "LIB:Valor", item)) + " less " +
                     exact(n.real(step, "LIB:Abono", item)) + ", mark " + quoted(n.text(step, "LIB:Marca", item));
  if (n.applied(step, "counted", item)) return line + ": counted, total " + exact(n.real(step, "TotLib$", item)) + ".";
  // A row that was not counted failed one of two conditions. The mark is checked first, so a row
  // that fails both is explained by its mark, and what is left after this test is the Valor rule.
  const auto mark = n.text(step, "LIB:Marca", item);
  if (!mark || clip(*mark).empty()) return line + ": left out, it has no mark.";
  return line + ": left out, its Valor is not greater than 0.";
}

// False when the call ended at the stop prompt.
bool movements(const NoteIndex& n, std::vector<std::string>& lines) {
  constexpr std::string_view step = "movements";
  // A failed statement does not by itself end the explanation. Only program_ended returns false;
  // otherwise the rows that have notes are listed below as usual.
  if (n.applied(step, "statement_failed")) {
    lines.push_back("The statement on LIB failed: " + n.text(step, "stop_prompt").value_or("?") + ".");
    if (n.applied(step, "program_ended")) {
      lines.push_back("The user ended the program at the stop prompt: the call ends there and posts nothing.");
      return false;
    }
    lines.push_back("The user went on: the statement is on the clipboard, and the movements read count.");
  }
  // items() gives the highest item number among the step's notes, which is the number of rows as
  // long as they are numbered from 1 without gaps. Notes with item 0 add nothing to it.
  const std::int32_t rows = n.items(step);
  if (rows == 0) {
    lines.push_back("The loan has no movements in LIB: their total is 0.");
    return true;
  }
  lines.push_back(
      "The loan's movements in LIB, by date (Valor less Abono counts when the mark is not blank and "
      "Valor is greater than 0):");
  for (std::int32_t item = 1; item <= rows; ++item) lines.push_back(movement_sentence(n, item));
  // TotLib$ is read without an item here, for the step as a whole, while movement_sentence reads
  // the one that belongs to its row.
  lines.push_back("Their total is " + exact(n.real(step, "TotLib$")) + ".");
  return true;
}

// With a balance of 1000, an installment of 400 and movements of 700, the room is 1000 - 400 =
// 600. The movements are more than that, so the installment falls to 1000 - 700 = 300.
void movement_cap(const NoteIndex& n, std::vector<std::string>& lines) {
  constexpr std::string_view step = "movement_cap";
  const std::string total = exact(n.real(step, "TotLib$"));
  const std::string room = exact(n.real(step, "balance_less_installment"));
  if (n.applied(step, "movement_cap")) {
    lines.push_back("Limited by the movements: their total of " + total +
                    " is more than the balance less the installment, " + exact(n.real(step, "SldTtl$")) + " - " +
                    exact(n.real_before(step, "CuotaK$")) + " = " + room +
                    ", so the installment is the balance less the movements: " + exact(n.real(step, "CuotaK$")) + ".");
  } else if (n.applied("base_installment", "installment_is_cuota")) {
    lines.push_back("The movements do not limit it: \"MSP:BaseDev\" is \"S\".");
  } else {
    lines.push_back("The movements' total of " + total + " is not more than the balance less the installment, " + room +
                    ": no limit.");
  }
}

}  // namespace

// The calls follow the installment through its changes, so each sentence starts from the figure
// the one before it left. The section may take a row from rows, and so has to be built before the
// interest and charge sections.
ExplanationSection capital_section(const NoteIndex& n, PostedRows& rows) {
  const std::string concept_code = concept_of(n, "CMP:CPTO_K");
  ExplanationSection s{concept_code.empty() ? "Capital" : "Capital (" + concept_code + ")", {}};
  base_installment(n, s.lines);
  normal_interest_cap(n, s.lines);
  installment_type(n, s.lines);
  not_positive(n, s.lines);
  balance_cap(n, s.lines);
  // This return leaves rows untouched, so the first posted row is still there for the next
  // section.
  if (!n.applied("movements", "capital_concept")) {
    s.lines.push_back(
        "No capital concept (CMP:CPTO_K is blank): the movements are not read and no capital row is "
        "posted.");
    return s;
  }
  // After an end at the stop prompt there is neither a cap nor a capital row to tell of, and no
  // row may be taken.
  if (!movements(n, s.lines)) return s;
  movement_cap(n, s.lines);
  // The reason is built in either case, but sentence() uses it only when the capital_row rule did
  // not apply.
  s.lines.push_back(rows.sentence(
      n, "capital_row", "the installment, " + exact(n.real("movement_cap", "CuotaK$")) + ", is not greater than 0."));
  return s;
}

}  // namespace cuopr::refhost
