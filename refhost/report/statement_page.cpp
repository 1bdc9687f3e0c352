/*
 * Turns the facts of one employee's period into a statement, as an HTML page or as plain text.
 * Both forms go from the heading and the overall total to the general notes and then loan by loan,
 * in the order in which the facts list them. They share the helpers for the total, the dates, the
 * commit and the notes on a loan, so these read the same in either form. Nothing is looked up
 * here: amounts, reasons and balances arrive ready in the facts.
 */
#include "refhost/report/statement_page.h"

#include <stdexcept>

#include "refhost/report/html_text.h"
#include "refhost/report/page_frame.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

// Adds the loans' totals in whole minor units, so no rounding enters: 12050 and 3000 give 15050. A
// sum beyond 64 bits throws and no statement is made, since a wrapped total would look like a real
// amount. No loans give 0.
std::int64_t total_of(const StatementFacts& f) {
  std::int64_t total = 0;
  for (const auto& loan : f.loans)
    if (__builtin_add_overflow(total, loan.words.total, &total))
      throw std::overflow_error("the employee's total is beyond a 64-bit whole number of minor units");
  return total;
}

// Empty when the period is not in CPR or when both dates are missing; the callers then leave out
// the dates together with their separator or brackets.
std::string days_text(const StatementFacts& f) {
  if (!f.period_in_cpr || (f.period.first_day.empty() && f.period.last_day.empty())) return {};
  return shown_message(f.period.first_day) + " to " + shown_message(f.period.last_day);
}

// What sets a loan apart, in words; empty when nothing does.
std::vector<std::string> loan_notes(const StatementLoan& l) {
  // The tests are independent, so one loan can carry several notes, in this order.
  std::vector<std::string> out;
  if (!l.committed) out.push_back("Nothing was deducted for this loan this period.");
  if (!l.in_loan_data) out.push_back("This loan is no longer in the loan data: the reasons cannot be given.");
  if (l.differs_today)
    out.push_back("Today's loan data give other amounts than those deducted: the reasons below are of today's data.");
  return out;
}

// The date is given when a record of the commit is kept; without one the wording stays general.
std::string committed_text(const StatementFacts& f) {
  if (!f.last_commit) return "as committed";
  return "as committed on " + shown_message(f.last_commit->committed_at) + " (UTC)";
}

// No amount and an amount of 0 are different cases: a missing one is shown as the word "nothing"
// and has no data-value, while 0 is written as an amount like the others. The data-value attribute
// carries the minor_units_text form beside the paid_text that the reader sees.
void cell(std::string& out, std::optional<std::int64_t> units, int decimals) {
  if (!units) {
    out += "<td class=\"num none\">nothing</td>";
    return;
  }
  out += "<td class=\"num\" data-value=\"" + minor_units_text(*units, decimals) + "\">" + paid_text(*units, decimals) +
         "</td>";
}

}  // namespace

std::string statement_html(const StatementFacts& f) {
  const int d = f.decimals;
  std::string title = "Loan deductions of " + shown_code(f.employee) + ", period " + shown_code(f.period.id);
  std::string out = page_start(title);
  out += "<header><h1>Your loan deductions</h1>\n<dl class=\"facts\"><dt>Employee</dt><dd class=\"code\">";
  append_code_html(out, f.employee);
  out += "</dd><dt>Period</dt><dd><span class=\"code\">";
  append_code_html(out, f.period.id);
  out += "</span>";
  if (const std::string days = days_text(f); !days.empty()) {
    out += " · ";
    append_html(out, days);
  }
  out += "</dd></dl></header>\n<section id=\"total\"><p>Deducted from your pay this period for your loans, ";
  append_html(out, committed_text(f));
  out += ": <strong id=\"deducted\" data-value=\"" + minor_units_text(total_of(f), d) + "\">" +
         paid_text(total_of(f), d) + "</strong></p>\n";
  for (const auto& note : f.notes) {
    out += "<p class=\"warning\">";
    append_html(out, note);
    out += "</p>\n";
  }
  if (f.loans.empty()) out += "<p>You have no loans this period.</p>\n";
  out += "</section>\n";
  for (const auto& l : f.loans) {
    // The loan number is written twice, as an attribute that identifies the section and as the
    // visible heading.
    out += "<section class=\"loan\" data-loan=\"";
    append_code_html(out, l.number);
    out += "\"><h2>Loan <span class=\"code\">";
    append_code_html(out, l.number);
    out += "</span></h2>\n";
    for (const auto& note : loan_notes(l)) {
      out += "<p class=\"note\">";
      append_html(out, note);
      out += "</p>\n";
    }
    out +=
        "<div class=\"scroll\"><table class=\"statement\"><thead><tr><th>What</th><th class=\"num\">Amount</th>"
        "<th>Why</th></tr></thead><tbody>\n";
    for (const auto& part : l.words.parts) {
      out += "<tr data-concept=\"";
      append_code_html(out, part.concept_code);
      out += "\"><td>";
      append_code_html(out, part.title);
      out += "</td>";
      cell(out, part.payable, d);
      out += "<td>";
      // The reasons are joined by single spaces into one cell; a part without reasons leaves the
      // cell empty.
      for (std::size_t i = 0; i < part.why.size(); ++i) {
        if (i > 0) out += " ";
        append_html(out, part.why[i]);
      }
      out += "</td></tr>\n";
    }
    out += "</tbody><tfoot><tr><th>Deducted for this loan</th>";
    cell(out, l.words.total, d);
    out += "<td></td></tr></tfoot></table></div>\n";
    // The test covers balance_before alone, yet balance_after is read too: whoever fills the words
    // must set both or neither.
    if (l.words.balance_before) {
      out += "<p class=\"balance\">Left to pay: <span class=\"before\" data-value=\"" +
             minor_units_text(*l.words.balance_before, d) + "\">" + paid_text(*l.words.balance_before, d) +
             "</span> before the period, <span class=\"after\" data-value=\"" +
             minor_units_text(*l.words.balance_after, d) + "\">" + paid_text(*l.words.balance_after, d) +
             "</span> after it.</p>\n";
      // For example, 5000 before and -1000 after brings the warning; a balance of exactly 0 does
      // not.
      if (*l.words.balance_after < 0)
        out += "<p class=\"warning\">More was taken than was left to pay: ask the payroll office about it.</p>\n";
    }
    // Being paid off wins over a next installment, so a loan never shows both lines. With neither
    // known, nothing is said of the next period.
    if (l.words.paid_off)
      out += "<p class=\"next\">Next period: nothing more is left to pay on this loan.</p>\n";
    else if (l.words.next_installment)
      out += "<p class=\"next\">Next period, if nothing changes: an installment of <span data-value=\"" +
             minor_units_text(*l.words.next_installment, d) + "\">" + paid_text(*l.words.next_installment, d) +
             "</span>, with the interest and charge then due.</p>\n";
    out += "</section>\n";
  }
  out += "<footer>Amounts are as they are paid, in the currency's minor unit of " + std::to_string(d) +
         " decimals. The balances are those of the loan data today.</footer>\n";
  return out + page_end();
}

// Follows the order of the HTML page, but leaves the lines for a loan's parts to
// employee_loan_text, indented by two spaces to stand under the loan's number like its notes.
std::string statement_text(const StatementFacts& f) {
  const int d = f.decimals;
  std::string out = "Statement of the loan deductions of employee " + shown_message(f.employee) + ", period " +
                    shown_message(f.period.id);
  if (const std::string days = days_text(f); !days.empty()) out += " (" + days + ")";
  out += "\nDeducted from your pay this period for your loans, " + committed_text(f) + ": " +
         paid_text(total_of(f), d) + "\n";
  for (const auto& note : f.notes) out += note + "\n";
  if (f.loans.empty()) out += "You have no loans this period.\n";
  for (const auto& l : f.loans) {
    out += "\nLoan " + shown_message(l.number) + "\n";
    for (const auto& note : loan_notes(l)) out += "  " + note + "\n";
    out += employee_loan_text(l.words, d, "  ");
  }
  out += "\nAmounts are as they are paid, in the currency's minor unit of " + std::to_string(d) +
         " decimals. The balances are those of the loan data today.\n";
  return out;
}

}  // namespace cuopr::refhost
