/*
 * Gathers a period's loans one at a time and writes them as an HTML report. A comparison is set up
 * first, then add takes the loans in order, updating the totals, the bounded lists and the
 * buffered table of the current page, and finish closes the report. While the loans fit on one
 * page the table stays in memory for the main page; beyond that, full pages go out as companion
 * files and only an index of them is kept. The main page is written last, because its totals,
 * lists and links depend on the whole run. The running loan count doubles as each loan's
 * zero-based number, from which links and ids are made.
 */
#include "refhost/report/report_builder.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "refhost/report/amount_text.h"
#include "refhost/report/html_text.h"
#include "refhost/report/page_frame.h"
#include "refhost/report/svg_charts.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/number_text.h"

namespace cuopr::refhost {
namespace {

// For database texts: respells and escapes them, so the result can go straight into markup.
std::string code_html(std::string_view bytes) {
  std::string out = "<span class=\"code\">";
  append_code_html(out, bytes);
  return out + "</span>";
}

// Escapes without respelling, so a database text must be passed through shown_code before it comes
// here.
std::string text_html(std::string_view text) {
  std::string out;
  append_html(out, text);
  return out;
}

// Shows two decimals whatever the currency's decimals are, with the exact value in the tooltip.
std::string amount_cell(double amount) {
  const std::string exact = amount_exact(amount);
  return "<td class=\"num\" data-value=\"" + exact + "\" title=\"" + exact + "\">" + amount_shown(amount) + "</td>";
}

std::string exact_cell(double amount) {
  const std::string exact = amount_exact(amount);
  return "<td class=\"num\" data-value=\"" + exact + "\">" + exact + "</td>";
}

// The exact total less the payable total, when they differ; the payable total as a REAL is
// exact in any total below 2^53 minor units.
std::string difference_cell(double exact_total, std::int64_t payable, int decimals) {
  // The comparison is exact, so binary noise in the sum shows as well: rows of 0.1 and 0.2 add up
  // to 0.30000000000000004, which differs from a payable 0.30 by about 5.6e-17.
  const double difference = exact_total - minor_units_value(payable, decimals);
  if (difference == 0.0) return "<td class=\"num\"></td>";
  return "<td class=\"num\">" + amount_exact(difference) + "</td>";
}

// The attributes by which the page's filter keeps or hides a row of a list (not of the table).
std::string list_keys(std::string_view employee, std::string_view number) {
  // The script reads both attributes of every row in a table of class list and calls string
  // methods on them while a text is typed, so a row without them would stop the filter. They hold
  // the shown form, as the fragments do.
  std::string keys = " class=\"listed\" data-employee=\"";
  append_code_html(keys, employee);
  keys += "\" data-loan=\"";
  append_code_html(keys, number);
  return keys + "\"";
}

std::string count_cell(std::size_t count) { return "<td class=\"num\">" + count_shown(count) + "</td>"; }

// "#employee=E01&amp;loan=L-7": the filter that shows one loan's rows, in an attribute.
std::string loan_fragment(std::string_view employee, std::string_view number) {
  // The ampersand between the two keys is written as a reference because this goes into an
  // attribute. One inside a code is percent-encoded as %26, so the script's split at ampersands
  // cannot cut the code in two.
  std::string out = "#employee=";
  append_code_fragment(out, employee);
  out += "&amp;loan=";
  append_code_fragment(out, number);
  return out;
}

std::string employee_fragment(std::string_view employee) {
  std::string out = "#employee=";
  append_code_fragment(out, employee);
  return out;
}

// A payable amount in fixed decimals with thousands separators, its exact value on hover.
std::string payable_total_cell(std::int64_t payable, int decimals, double exact_total) {
  const std::string exact = amount_exact(exact_total);
  return "<td class=\"num\" data-value=\"" + minor_units_text(payable, decimals) + "\" title=\"exact " + exact + "\">" +
         minor_units_shown(payable, decimals) + "</td>";
}

std::int64_t plus(std::int64_t sum, std::int64_t payable) {
  // Signed overflow is undefined in C++, so it is detected here and ends the report with an error;
  // a wrapped total is never returned.
  if (__builtin_add_overflow(sum, payable, &sum))
    throw std::overflow_error("a payable total is beyond a 64-bit whole number of minor units");
  return sum;
}

// Zero takes the plural: "0 loans", "1 loan", "2 loans".
std::string plural(std::size_t n, const char* one, const char* many) {
  return count_shown(n) + " " + (n == 1 ? one : many);
}

// The columns must keep the order of the cells that add_table_rows writes, since the script sorts
// by column index. The class num makes it compare data-value as a number and not the cell's text.
constexpr const char* kTableHead =
    "<thead><tr><th><button type=\"button\">Employee</button></th><th><button type=\"button\">Loan</button></th>"
    "<th><button type=\"button\">Concept</button></th><th class=\"num\"><button "
    "type=\"button\">Amount</button></th></tr></thead>\n";

}  // namespace

// The payable amount, with the exact amount beside it when the two differ, and on hover.
std::string ReportBuilder::payable_cell(const QueueRow& row) const {
  // An amount of 12.345 with a payable of 1235 and two decimals reads "12.35 (12.345)". data-value
  // carries no thousands separators because the script's parseFloat would stop at the first comma
  // and read "1,234.50" as 1.
  const std::string exact = amount_exact(row.amount);
  std::string cell = "<td class=\"num\" data-value=\"" + minor_units_text(row.payable, decimals_) +
                     "\" title=\"exact " + exact + "\">" + minor_units_shown(row.payable, decimals_);
  if (minor_units_value(row.payable, decimals_) != row.amount) cell += " <span class=\"muted\">(" + exact + ")</span>";
  return cell + "</td>";
}

// The concept as a person reads it: its name, its code beside it; the code alone without a name.
std::string ReportBuilder::concept_html(const std::string& code) const {
  // The lookup gives the code back when there is no name, so equality means there is nothing to
  // add; a name that equals its code is also shown once.
  const std::string name = concept_name_or_code(names_, code);
  if (name == code) return code_html(code);
  return text_html(shown_code(name)) + " " + code_html(code);
}

// The concept's name on hover of a cell that shows its code.
std::string ReportBuilder::concept_title(const std::string& code) const {
  // The result starts with a space and may be empty, so it can be put directly after another
  // attribute.
  const std::string name = concept_name_or_code(names_, code);
  if (name == code) return {};
  std::string out = " title=\"";
  append_html(out, shown_code(name));
  return out + "\"";
}

// One line for the lists, such as "K1 1,234.50, K2 3.00 (3.001)", with the exact amount in
// brackets where it is not the payable one. The result is markup and must not be escaped again.
std::string ReportBuilder::rows_text_html(const std::vector<QueueRow>& rows) const {
  if (rows.empty()) return "no row";
  std::string out;
  for (const auto& row : rows) {
    if (!out.empty()) out += ", ";
    out += code_html(row.concept_code) + " " + minor_units_shown(row.payable, decimals_);
    if (minor_units_value(row.payable, decimals_) != row.amount) out += " (" + amount_exact(row.amount) + ")";
  }
  return out;
}

// Counts every loan of the kind but keeps details for the first kLoansListed, so memory stays
// bounded while the heading still gives the full number. The codes are copied so that the entry
// does not depend on the loan after add returns. loans_ is still this loan's own number here, and
// loan_link needs it later.
void ReportBuilder::note(Kind kind, const ReportLoan& loan, std::string detail_html) {
  StandOut& s = stand_out_[kind];
  ++s.count;
  if (s.first.size() < kLoansListed)
    s.first.push_back({loans_, std::string(loan.employee), std::string(loan.number), std::move(detail_html)});
}

// Keeps a sorted list of at most kLargestAmounts rows, by signed amount. With room for three and
// 50, 40, 40 in it, a new 40 is turned away, while 45 goes in second and pushes the last 40 out.
void ReportBuilder::note_amount(const ReportLoan& loan, const QueueRow& row) {
  // Largest first; of equal amounts the earlier loan.
  if (largest_.size() == kLargestAmounts && !(row.amount > largest_.back().amount)) return;
  Amount a{row.amount, loans_, std::string(loan.employee), std::string(loan.number), row.concept_code};
  // The order is descending, so upper_bound gives the place after any equal amounts, which keeps
  // the earlier loan in front.
  const auto at = std::upper_bound(largest_.begin(), largest_.end(), a.amount,
                                   [](double amount, const Amount& b) { return amount > b.amount; });
  largest_.insert(at, std::move(a));
  if (largest_.size() > kLargestAmounts) largest_.pop_back();
}

// Must be called before the first add: a loan added earlier would not be looked up and would be
// counted as ended in finish. The flag beside each payable says whether this period has the loan.
// An empty map still turns the comparison on, and each loan with rows is then new.
void ReportBuilder::compare_loans(std::map<std::pair<std::string, std::string>, std::int64_t> loans) {
  compared_.emplace();
  for (auto& [key, payable] : loans) compared_->emplace(key, std::make_pair(payable, false));
}

void ReportBuilder::ChangeList::add(Change c) {
  // Counted before the early return, so that count covers the changes that the bounded list turns
  // away.
  ++count;
  // Largest first; of equal sizes the earlier loan (ended loans in the order of their codes).
  if (largest.size() == kLoansListed && !(c.size > largest.back().size)) return;
  const auto at = std::upper_bound(largest.begin(), largest.end(), c.size,
                                   [](std::int64_t size, const Change& b) { return size > b.size; });
  largest.insert(at, std::move(c));
  if (largest.size() > kLoansListed) largest.pop_back();
}

// Sorts one loan into new, changed or unchanged by its payable sum. The ended ones can be told
// only after the last loan, so finish handles them.
void ReportBuilder::compare_loan(const ReportLoan& loan) {
  std::int64_t now = 0;
  for (const auto& row : *loan.rows) now = plus(now, row.payable);
  const auto found = compared_->find({std::string(loan.employee), std::string(loan.number)});
  if (found == compared_->end()) {
    // A loan without rows that the other period did not have either goes into no list.
    if (!loan.rows->empty())
      new_loans_.add({now < 0 ? -now : now, 0, now, loans_, std::string(loan.employee), std::string(loan.number)});
    return;
  }
  // Set before the return for equal amounts; otherwise finish would list an unchanged loan as
  // ended.
  found->second.second = true;
  const std::int64_t before = found->second.first;
  if (before == now) return;
  std::int64_t difference = 0;
  if (__builtin_sub_overflow(now, before, &difference))
    throw std::overflow_error("a difference of payable amounts is beyond a 64-bit whole number of minor units");
  // Sorted by the size of the change without its sign: from 50000 to 42000 minor units has size
  // 8000 and ranks with a rise of 8000.
  changed_loans_.add({difference < 0 ? -difference : difference, before, now, loans_, std::string(loan.employee),
                      std::string(loan.number)});
}

// Loans must come grouped by employee and in ascending order, because the page index gives each
// page's first and last employee and the script picks the first page whose last one is not below
// the employee asked for.
void ReportBuilder::add(const ReportLoan& loan) {
  // A full page is written when the next loan arrives, not when it fills up. A report of exactly
  // kLoansPerPage loans therefore stays on the main page, and the page that finish writes has at
  // least one loan.
  if (loans_ > 0 && loans_ % kLoansPerPage == 0) {
    companion_pages_ = true;
    write_page();
  }
  // True for the first loan of the report and for the first after write_page, which sets
  // page_first_loan_ to loans_.
  if (loans_ == page_first_loan_) page_first_employee_ = loan.employee;
  page_last_employee_ = loan.employee;

  const std::vector<QueueRow>& rows = *loan.rows;
  bool capital_seen = false;
  for (const auto& row : rows) {
    // Two sums run side by side: total adds the REAL amounts as they are, payable adds whole minor
    // units without rounding error. The totals table shows what lies between them.
    ConceptSum& t = totals_[row.concept_code];
    ++t.rows;
    t.total += row.amount;
    if (row.payable != 0) ++t.rows_to_pay;
    t.payable = plus(t.payable, row.payable);
    note_amount(loan, row);
    // The capital row is the first row of the capital concept: the module posts it first.
    if (!capital_seen && !loan.capital_concept.empty() && row.concept_code == loan.capital_concept) {
      // Exact amounts, at most one for a loan; main_page makes the histogram of installments from
      // them.
      capital_.push_back(row.amount);
      capital_seen = true;
    }
  }
  rows_ += rows.size();

  if (const ReportExplanation* why = loan.explanation) {
    // Set against loans_ later to tell whether all, some or none of the loans have an explanation,
    // which decides the lists and notes of the main page.
    ++explained_;
    if (why->capped_by_balance) note(balance_cap, loan, rows_text_html(rows));
    if (why->capped_by_movements) note(movement_cap, loan, rows_text_html(rows));
    if (why->interest_not_due) note(interest_not_due, loan, rows_text_html(rows));
  }
  // A loan that MSP no longer holds goes into its own list below and not into this one, even when
  // it has no rows.
  if (rows.empty() && loan.finding != LoanFinding::not_in_msp) note(no_row, loan, "no row");
  if (loan.finding == LoanFinding::not_in_msp) note(not_in_msp, loan, rows_text_html(rows));
  // What the run found to look at; of committed rows, those that pay nothing.
  std::string look;
  // A given list of findings is used alone, even when it is empty. Without one, rows whose payable
  // is zero are reported: with two decimals, 0.004 gives a sentence that it pays 0.00. Several
  // sentences are joined by spaces into one entry, so the loan counts once.
  if (loan.look != nullptr) {
    for (const auto& sentence : *loan.look) look += (look.empty() ? "" : " ") + text_html(sentence);
  } else {
    for (const auto& row : rows)
      if (row.payable == 0)
        look += (look.empty() ? "" : " ") + code_html(row.concept_code) + " " + text_html(amount_exact(row.amount)) +
                " pays " + minor_units_text(0, decimals_) + ": it is no deduction.";
  }
  if (!look.empty()) note(needs_look, loan, look);
  // Both sets of rows go into the entry, so this needs the run's rows as well as the finding.
  if (loan.finding == LoanFinding::differs_from_run && loan.run_rows != nullptr)
    note(differs, loan, "committed: " + rows_text_html(rows) + "; run now: " + rows_text_html(*loan.run_rows));

  if (compared_) compare_loan(loan);
  add_table_rows(loan);
  // Stays last: the notes, the largest amounts, the comparison and the table rows above all use
  // loans_ as the number of the loan being added.
  ++loans_;
}

// Adds the loan to the two buffers of the current page, the table and the explanations, which
// write_page or main_page puts out later.
void ReportBuilder::add_table_rows(const ReportLoan& loan) {
  // The script opens an explanation only for a fragment of the form x- and digits. The running
  // number fits that, holds nothing from the database and is unique across the pages.
  const std::string id = "x-" + std::to_string(loans_);
  std::string keys = " data-employee=\"";
  append_code_html(keys, loan.employee);
  keys += "\" data-loan=\"";
  append_code_html(keys, loan.number);
  keys += "\"";
  std::string employee_cell = "<td class=\"code\"><a href=\"" + employee_fragment(loan.employee) + "\">";
  append_code_html(employee_cell, loan.employee);
  employee_cell += "</a></td>";
  std::string loan_cell = "<td class=\"code\"><a href=\"" + loan_fragment(loan.employee, loan.number) + "\">";
  append_code_html(loan_cell, loan.number);
  loan_cell += "</a>";
  // Without an explanation the link would have no element to lead to.
  if (loan.explanation != nullptr) loan_cell += " <a class=\"why\" href=\"#" + id + "\">why</a>";
  loan_cell += "</td>";

  auto row_start = [&] {
    // Each call takes the next number, so it must be called once for each table row. The script
    // breaks ties by this number, which keeps equal rows in loan order; it starts again from 0 on
    // each page.
    return "<tr" + keys + " data-order=\"" + std::to_string(page_rows_++) + "\">" + employee_cell + loan_cell;
  };
  // The empty fourth cell is needed because the script's sort reads a cell in each column. Having
  // no data-value, it ranks below every amount.
  if (loan.rows->empty()) page_table_ += row_start() + "<td class=\"none\">no row</td><td class=\"num\"></td></tr>\n";
  for (const auto& row : *loan.rows)
    page_table_ += row_start() + "<td class=\"code\"" + concept_title(row.concept_code) + ">" +
                   text_html(shown_code(row.concept_code)) + "</td>" + payable_cell(row) + "</tr>\n";

  // The explanation's text goes in as markup, since it was escaped when it was made. It carries
  // the same keys as the table rows, so one filter hides both.
  if (loan.explanation == nullptr) return;
  page_why_ += "<details class=\"why\" id=\"" + id + "\"" + keys + "><summary>" + code_html(loan.employee) + " · " +
               code_html(loan.number) + "</summary>\n" + loan.explanation->html + "</details>\n";
}

// The script finds the box, the counter and the table by these ids, so a page can hold one such
// table. The rows must be finished markup.
std::string ReportBuilder::table_html(const std::string& rows) const {
  return "<div class=\"controls\"><label>Employee or loan <input id=\"find\" type=\"search\" autocomplete=\"off\" "
         "placeholder=\"a code or a part of it\"></label><span id=\"shown\"></span></div>\n"
         "<div class=\"scroll\"><table id=\"loans\">\n" +
         std::string(kTableHead) + "<tbody>\n" + rows + "</tbody></table></div>\n";
}

// Writes the loans from page_first_loan_ up to, but not including, loans_ as the next companion
// page, then empties the buffers for the one after. With 500 and 800 the title reads "Loans 501 to
// 800". The employee range comes from what add recorded for the page.
void ReportBuilder::write_page() {
  const std::size_t page = index_.size() + 1;
  const std::size_t loans = loans_ - page_first_loan_;
  RunOutput& out = files_.new_page();
  std::string head = page_start("Loans " + count_shown(page_first_loan_ + 1) + " to " +
                                count_shown(page_first_loan_ + loans) + " of a period report");
  head += "<header><h1>Every loan, page " + std::to_string(page) + "</h1>\n<p><a href=\"";
  append_file_link(head, files_.main_link());
  head += "\">Back to the report</a> · loans " + count_shown(page_first_loan_ + 1) + " to " +
          count_shown(page_first_loan_ + loans) + " · employees " + code_html(page_first_employee_) + " to " +
          code_html(page_last_employee_) + "</p></header>\n<section id=\"every-loan\">\n";
  out.write(head);
  out.write(table_html(page_table_));
  out.write("</section>\n");
  // The section is left out when no loan on the page has an explanation.
  if (!page_why_.empty()) {
    out.write("<section id=\"explanations\"><h2>Why each loan has its amount</h2>\n");
    out.write(page_why_);
    out.write("</section>\n");
  }
  out.write(page_end());
  out.flush();
  // Recorded before the resets below, which clear the first loan and the row count that the index
  // needs.
  index_.push_back({page_first_loan_, loans, page_rows_, page_first_employee_, page_last_employee_});
  // Starting the next page here makes add take the next loan's employee as that page's first.
  // Clearing the buffers keeps the memory for rows bounded by one page.
  page_first_loan_ = loans_;
  page_rows_ = 0;
  page_table_.clear();
  page_why_.clear();
}

// For the main page only, after the last add: companion_pages_ is not settled before that. Without
// companion pages the link is a bare fragment and filters the table on the same page.
std::string ReportBuilder::loan_link(std::size_t loan, std::string_view employee, std::string_view number) const {
  std::string href;
  // Loan numbers start at 0 and pages at 1: with 1000 loans to a page, loan 2500 is on page 2500 /
  // 1000 + 1 = 3.
  if (companion_pages_) append_file_link(href, files_.page_link(loan / kLoansPerPage + 1));
  return href + loan_fragment(employee, number);
}

// To be called once, after the last add: a second call would count the ended loans again. The
// order inside matters too, since the main page needs the index entry of the last companion page
// and the ended loans.
void ReportBuilder::finish(const ReportFacts& facts) {
  if (companion_pages_) write_page();
  if (compared_)
    for (const auto& [key, value] : *compared_)
      if (!value.second)
        ended_loans_.add(
            {value.first < 0 ? -value.first : value.first, value.first, 0, SIZE_MAX, key.first, key.second});
  files_.main().write(main_page(facts));
}

std::string ReportBuilder::unexplained_note(const ReportFacts& f) const {
  // Empty when each loan has an explanation, which includes a report without loans.
  if (explained_ == loans_) return {};
  const std::string which = explained_ == 0 ? "No loan has" : plural(loans_ - explained_, "loan has", "loans have");
  return "<p class=\"note\">" + which + " an explanation: " + f.unexplained_html + ".</p>\n";
}

// The head of the main page: what was liquidated, when and with which module, then the caller's
// warnings. A report made from RESULTS also gets the table of the period's commits.
std::string ReportBuilder::facts_html(const ReportFacts& f) const {
  std::string out = "<dl class=\"facts\">\n";
  // The value is put in as markup, so each caller escapes its own texts.
  auto fact = [&](const std::string& term, const std::string& value_html) {
    out += "<dt>" + term + "</dt><dd>" + value_html + "</dd>\n";
  };
  // When CPR no longer has the period, its dates and payroll type are unknown and only the id is
  // shown.
  if (f.period_in_cpr) {
    // One missing day still gives a range with an empty side; "no dates" needs both to be missing.
    std::string days =
        f.period.first_day.empty() && f.period.last_day.empty()
            ? std::string("no dates")
            : text_html(shown_code(f.period.first_day)) + " to " + text_html(shown_code(f.period.last_day));
    fact("Period", code_html(f.period.id) + " · " + days);
    fact("Payroll type", code_html(f.period.payroll_type));
  } else {
    fact("Period", code_html(f.period.id) + " · <span class=\"warning\">CPR no longer holds this period</span>");
  }
  if (f.employee) fact("Employee", code_html(*f.employee) + " only");
  std::string when = text_html(f.liquidated_at) + " (UTC)";
  if (f.from_this_run)
    when += f.committed ? ", by this run, which committed its rows to RESULTS"
                        : ", by this run; <strong>not committed</strong>: RESULTS holds other rows or none";
  else if (!f.runs.empty())
    when += ", committed by run " + std::to_string(f.runs.back().run);
  fact(f.from_this_run ? "Liquidated" : "Last committed", when);
  if (!f.module.path.empty()) {
    // The first 16 hex digits are enough to compare by eye; the whole hash is in the tooltip.
    std::string module =
        (f.module_version.empty() ? std::string("no version") : "version " + text_html(shown_code(f.module_version))) +
        ", <span class=\"code\">" + text_html(shown_code(f.module.path)) + "</span>, " + count_shown(f.module.bytes) +
        " bytes, SHA-256 <span class=\"code\" title=\"" + f.module.sha256 + "\">" + f.module.sha256.substr(0, 16) +
        "…</span>";
    fact("Module", module);
  }
  fact("Loans",
       count_shown(loans_) +
           (f.left_out > 0 ? " (" + plural(f.left_out, "loan", "loans") + " left out for bad data)" : std::string()));
  fact("Rows", count_shown(rows_));
  out += "</dl>\n";
  for (const auto& note : f.notes_html) out += "<p class=\"warning\">" + note + "</p>\n";
  // A report of a fresh run ends here, as the list of commits belongs to reports read back from
  // RESULTS.
  if (f.from_this_run) return out;

  out += "<h3>Commits of this period</h3>\n";
  if (f.runs.empty()) {
    out +=
        "<p class=\"note\">No commit of this period is recorded: it was committed by a host that kept no "
        "record of its runs. The rows below are those that RESULTS holds.</p>\n";
    return out;
  }
  out +=
      "<div class=\"scroll\"><table><thead><tr><th>Run</th><th>Committed (UTC)</th><th>Rows of</th>"
      "<th class=\"num\">Loans</th><th class=\"num\">Rows</th><th>Module</th></tr></thead><tbody>\n";
  for (const auto& r : f.runs)
    out += "<tr><td>" + std::to_string(r.run) + "</td><td>" + text_html(shown_code(r.committed_at)) + "</td><td>" +
           (r.employee ? "employee " + code_html(*r.employee) : std::string("every employee")) + "</td>" +
           count_cell(r.loans) + count_cell(r.rows) + "<td><span class=\"code\" title=\"" +
           text_html(shown_code(r.module_path)) + "\">" +
           (r.module_version.empty() ? std::string("no version") : text_html(shown_code(r.module_version))) +
           "</span>, SHA-256 <span class=\"code\">" + text_html(shown_code(r.module_sha256.substr(0, 16))) +
           "…</span></td></tr>\n";
  out += "</tbody></table></div>\n";
  return out;
}

// Builds the table with one line for each concept, its footer and the chart, in the order of the
// concept codes. With a comparison it adds two columns and a second bar.
std::string ReportBuilder::totals_html(const ReportFacts& f) const {
  // The union of both periods' codes, so that a concept with rows in only one of them still gets a
  // line, with zeros on the other side.
  std::set<std::string> codes;
  for (const auto& [code, sum] : totals_) codes.insert(code);
  if (f.compared)
    for (const auto& [code, sum] : f.compared->totals) codes.insert(code);

  std::string out = "<section id=\"totals\"><h2>Totals by concept</h2>\n";
  if (codes.empty()) return out + "<p>No rows: no concept has a total.</p></section>\n";
  out += "<p>Each row is paid in the currency's minor unit of " + std::to_string(decimals_) +
         " decimals: the payable total is the sum of the payable rows, to the minor unit. The exact total adds the "
         "module's amounts as they are; the difference is what the rounding of each row to the minor unit left.</p>\n"
         "<div class=\"scroll\"><table id=\"concept-totals\"><thead><tr><th>Concept</th><th class=\"num\">Rows</th>"
         "<th class=\"num\">Payable</th><th class=\"num\">Exact total</th><th class=\"num\">Difference</th>"
         "<th class=\"num\">Rows to pay</th>";
  if (f.compared)
    out += "<th class=\"num\">Period " + code_html(f.compared->id) + "</th><th class=\"num\">Difference</th>";
  out += "</tr></thead><tbody>\n";
  // The footer is added up from the lines as they are written, so it agrees with the table above
  // it.
  ConceptSum all, all_before;
  std::vector<ConceptBar> bars;
  for (const auto& code : codes) {
    const auto now = totals_.find(code);
    const ConceptSum sum = now == totals_.end() ? ConceptSum{} : now->second;
    all.rows += sum.rows;
    all.total += sum.total;
    all.rows_to_pay += sum.rows_to_pay;
    all.payable = plus(all.payable, sum.payable);
    out += "<tr data-concept=\"";
    append_code_html(out, code);
    out += "\"><td>" + concept_html(code) + "</td>" + count_cell(sum.rows) +
           payable_total_cell(sum.payable, decimals_, sum.total) + exact_cell(sum.total) +
           difference_cell(sum.total, sum.payable, decimals_) + count_cell(sum.rows_to_pay);
    // The bars are drawn from the exact totals and not from the payable ones.
    ConceptBar bar{code, sum.total, std::nullopt};
    if (f.compared) {
      const auto then = f.compared->totals.find(code);
      const ConceptSum before = then == f.compared->totals.end() ? ConceptSum{} : then->second;
      all_before.rows += before.rows;
      all_before.total += before.total;
      // The difference between periods is taken from the exact totals on both sides. A concept
      // that went from 100 to none shows -100.00.
      out += amount_cell(before.total) + amount_cell(sum.total - before.total);
      bar.before = before.total;
    }
    out += "</tr>\n";
    bars.push_back(std::move(bar));
  }
  // These cells must match the head and the body column for column, including the two that exist
  // only with a comparison.
  out += "</tbody><tfoot><tr><th>All concepts</th>" + count_cell(all.rows) +
         payable_total_cell(all.payable, decimals_, all.total) + exact_cell(all.total) +
         difference_cell(all.total, all.payable, decimals_) + count_cell(all.rows_to_pay);
  if (f.compared) out += amount_cell(all_before.total) + amount_cell(all.total - all_before.total);
  out += "</tr></tfoot></table></div>\n";
  if (f.compared)
    out += "<p class=\"legend\"><span class=\"swatch now\"></span>period " + code_html(f.period.id) +
           "<span class=\"swatch before\"></span>period " + code_html(f.compared->id) + "</p>\n";
  out += "<div class=\"chart-box\">" +
         totals_chart(bars, f.compared ? std::optional<std::string>(f.compared->id) : std::nullopt) + "</div>\n";
  return out + "</section>\n";
}

// Writes the lists that note filled and the largest amounts. A list appears with a count of zero
// where that is a finding in itself, and is left out where nothing could be known.
std::string ReportBuilder::stand_out_html(const ReportFacts& f) const {
  const bool explained = explained_ > 0;
  std::string out = "<section id=\"stand-out\"><h2>Loans that need a look</h2>\n";
  // Prints the heading with the full count, and the table only when there is something in it.
  auto list = [&](Kind kind, const char* id, const char* title, const char* what) {
    const StandOut& s = stand_out_[kind];
    out += "<h3 id=\"" + std::string(id) + "\">" + title + " <span class=\"muted\">(" +
           plural(s.count, "loan", "loans") + ")</span></h3>\n";
    if (s.count == 0) return;
    out += "<div class=\"scroll\"><table class=\"list\"><thead><tr><th>Employee</th><th>Loan</th><th>" +
           std::string(what) + "</th></tr></thead><tbody>\n";
    for (const auto& l : s.first)
      out += "<tr" + list_keys(l.employee, l.number) + "><td>" + code_html(l.employee) + "</td><td><a href=\"" +
             loan_link(l.loan, l.employee, l.number) + "\">" + code_html(l.number) + "</a></td><td>" + l.detail_html +
             "</td></tr>\n";
    out += "</tbody></table></div>\n";
    // With 130 loans counted and 50 kept, the note says that the first 50 are listed and 80 more
    // are in the table of every loan.
    if (s.count > s.first.size())
      out += "<p class=\"note\">The first " + count_shown(s.first.size()) + " are listed; " +
             count_shown(s.count - s.first.size()) + " more are in the table of every loan.</p>\n";
  };
  // Caps are known only from explanations. Without one, a heading with "0 loans" would claim that
  // nothing was capped.
  if (explained) {
    list(balance_cap, "balance-cap", "Capital installment capped by the balance", "Rows");
    list(movement_cap, "movement-cap", "Capital installment capped by the movements", "Rows");
  }
  if (explained_ < loans_)
    out +=
        "<p class=\"note\">Which installments the balance or the movements capped, and which interest was not "
        "due, is known from the loans' explanations" +
        std::string(explained ? "; the loans without one are in none of these lists." : ".") + "</p>\n" +
        unexplained_note(f);
  list(no_row, "no-row", "No row at all", "Rows");
  if (explained) list(interest_not_due, "not-due", "Interest not due", "Rows");
  // Unlike the lists around them, this one and the next appear only when they have a loan, because
  // they concern reports of committed rows.
  if (stand_out_[not_in_msp].count > 0)
    list(not_in_msp, "not-in-msp", "Rows in RESULTS of a loan that MSP no longer holds", "Rows");
  if (stand_out_[differs].count > 0)
    list(differs, "differs", "Committed rows that differ from the module's run on today's data", "Rows");
  list(needs_look, "amounts-to-look-at",
       "Rows that pay nothing, capital above the balance, deductions above the share of the salary base", "What");

  out += "<h3 id=\"largest\">The largest amounts</h3>\n";
  if (largest_.empty()) return out + "<p>No rows.</p></section>\n";
  out +=
      "<div class=\"scroll\"><table class=\"list\"><thead><tr><th>Employee</th><th>Loan</th><th>Concept</th>"
      "<th class=\"num\">Amount</th></tr></thead><tbody>\n";
  // The amounts are already in descending order, so they are written as they stand.
  for (const auto& a : largest_)
    out += "<tr" + list_keys(a.employee, a.number) + "><td>" + code_html(a.employee) + "</td><td><a href=\"" +
           loan_link(a.loan, a.employee, a.number) + "\">" + code_html(a.number) + "</a></td><td>" +
           concept_html(a.concept_code) + "</td>" + amount_cell(a.amount) + "</tr>\n";
  return out + "</tbody></table></div></section>\n";
}

// Needs both the loans given to compare_loans and the other period's facts, and is empty if either
// is missing. The lists are complete only after finish has added the ended loans.
std::string ReportBuilder::compared_loans_html(const ReportFacts& f) const {
  if (!compared_ || !f.compared) return {};
  std::string out = "<section id=\"compared-loans\"><h2>Loans beside period " + code_html(f.compared->id) +
                    "</h2>\n<p>What each loan paid in all, in this period and in period " + code_html(f.compared->id) +
                    ", from RESULTS; each list is sorted by size, the largest first.</p>\n";
  // `both` chooses the columns: both periods and the difference for changed loans, a single paid
  // amount for new and ended ones.
  auto list = [&](const ChangeList& l, const char* id, const char* title, bool both) {
    out += "<h3 id=\"" + std::string(id) + "\">" + title + " <span class=\"muted\">(" +
           plural(l.count, "loan", "loans") + ")</span></h3>\n";
    if (l.count == 0) return;
    out += "<div class=\"scroll\"><table class=\"list\"><thead><tr><th>Employee</th><th>Loan</th>";
    if (both)
      out += "<th class=\"num\">Period " + code_html(f.compared->id) +
             "</th><th class=\"num\">This period</th>"
             "<th class=\"num\">Difference</th>";
    else
      out += "<th class=\"num\">Paid</th>";
    out += "</tr></thead><tbody>\n";
    for (const auto& c : l.largest) {
      out += "<tr" + list_keys(c.employee, c.number) + "><td>" + code_html(c.employee) + "</td><td>";
      // SIZE_MAX marks an ended loan, which has no rows here to link to.
      if (c.loan != SIZE_MAX)
        out += "<a href=\"" + loan_link(c.loan, c.employee, c.number) + "\">" + code_html(c.number) + "</a>";
      else
        out += code_html(c.number);
      out += "</td>";
      auto paid = [&](std::int64_t units) {
        out += "<td class=\"num\" data-value=\"" + minor_units_text(units, decimals_) + "\">" +
               minor_units_shown(units, decimals_) + "</td>";
      };
      if (both) {
        paid(c.before);
        paid(c.now);
        // Cannot overflow: only changed loans are listed with both amounts, and compare_loan
        // checked this subtraction before adding them.
        paid(c.now - c.before);
      } else {
        // An ended loan has 0 as its current amount, so what it paid in the other period is shown.
        paid(c.loan == SIZE_MAX ? c.before : c.now);
      }
      out += "</tr>\n";
    }
    out += "</tbody></table></div>\n";
    if (l.count > l.largest.size())
      out += "<p class=\"note\">The largest " + count_shown(l.largest.size()) + " are listed; " +
             count_shown(l.count - l.largest.size()) + " more are not.</p>\n";
  };
  list(new_loans_, "new-loans", "New loans: rows in this period, none in the other", false);
  list(ended_loans_, "ended-loans", "Loans that ended: rows in the other period, none in this one", false);
  list(changed_loans_, "changed-loans", "Loans whose amounts changed", true);
  return out + "</section>\n";
}

// Gives the main figures to programs that read the page. The type application/json makes the
// element data that the browser does not run. Codes go in as the database has them, not in their
// shown form.
std::string ReportBuilder::data_json(const ReportFacts& f) const {
  auto totals_json = [decimals = decimals_](const std::map<std::string, ConceptSum>& totals) {
    std::string out = "[";
    for (const auto& [code, sum] : totals) {
      // The opening bracket is one character, so anything longer means that an entry came before
      // and a comma is due.
      if (out.size() > 1) out += ",";
      out += "{\"concept\":";
      append_script_json_text(out, code);
      out += ",\"rows\":" + std::to_string(sum.rows) + ",\"total\":";
      append_json_number(out, sum.total);
      // Written as a bare JSON number with its fixed decimals, so the payable total goes out
      // without passing through a REAL.
      out += ",\"payable\":" + minor_units_text(sum.payable, decimals) + "}";
    }
    return out + "]";
  };
  std::string out = "<script type=\"application/json\" id=\"report-data\">{\"period\":";
  append_script_json_text(out, f.period.id);
  out += ",\"loans\":" + std::to_string(loans_) + ",\"rows\":" + std::to_string(rows_) +
         ",\"totals\":" + totals_json(totals_);
  if (f.compared) {
    out += ",\"compared\":{\"period\":";
    append_script_json_text(out, f.compared->id);
    out += ",\"totals\":" + totals_json(f.compared->totals) + "}";
  }
  return out + "}</script>\n";
}

// Puts the main page together from what was gathered. It changes nothing in the builder and relies
// on finish having written the last companion page and completed the lists first.
std::string ReportBuilder::main_page(const ReportFacts& f) const {
  // The title gets the shown form only, because page_start escapes it; escaping it here too would
  // show the references as text.
  std::string out = page_start("Loan deductions of period " + shown_code(f.period.id));
  out += "<header><h1>Loan deductions of period " + code_html(f.period.id) + "</h1></header>\n";
  out += "<section id=\"summary\">\n" + facts_html(f) + "</section>\n";
  if (loans_ == 0)
    out += "<p id=\"no-loans\" class=\"warning\">No loans were liquidated: " +
           std::string(f.from_this_run ? (f.employee ? "MSP holds no loans of this employee." : "MSP holds no loans.")
                                       : "RESULTS holds no rows of this period and MSP no loans.") +
           "</p>\n";
  // Written even without loans, since the compared period may still have concepts to show.
  out += totals_html(f);
  // Without loans the charts, lists and table are left out, and the warning above stands in their
  // place.
  if (loans_ > 0) {
    out += "<section id=\"installments\"><h2>Capital installments</h2>\n";
    const Histogram h = histogram_of(capital_);
    // No bins means that no loan had a capital row, so there is nothing to draw.
    if (h.counts.empty()) {
      out += "<p>No capital installment was posted.</p>\n";
    } else {
      out += "<p>" + plural(capital_.size(), "capital installment", "capital installments") +
             ", by amount, in bins of " + amount_shown(h.step) + ".</p>\n<div class=\"chart-box\">" +
             histogram_chart(h) + "</div>\n";
    }
    out += "</section>\n" + stand_out_html(f) + compared_loans_html(f);
    out +=
        "<p class=\"print-choice\"><label><input type=\"checkbox\" id=\"print-every-loan\"> Print the table of "
        "every loan and the explanations too</label> (printing gives the summary, the charts and the lists)</p>\n";
    out += "<section id=\"every-loan\"><h2>Every loan</h2>\n";
    // Without companion pages write_page has not run, so the two buffers still hold every loan of
    // the report.
    if (!companion_pages_) {
      out += table_html(page_table_) + "</section>\n";
      out += "<section id=\"explanations\"><h2>Why each loan has its amount</h2>\n";
      out += unexplained_note(f) + page_why_;
      out += "</section>\n";
    } else {
      // This branch writes no table with the id loans. The script then takes the table of pages
      // below and sends a filter by employee to the right one.
      out += "<p>The " + count_shown(loans_) + " loans are on " + count_shown(index_.size()) +
             " companion pages of at most " + count_shown(kLoansPerPage) +
             " loans each, in the same folder as this page; each page filters and sorts its own loans, and a filter "
             "by employee given here (<span class=\"code\">#employee=CODE</span>) opens the page that holds the "
             "employee.</p>\n<div class=\"scroll\"><table id=\"pages\"><thead><tr><th>Page</th><th>Loans</th>"
             "<th>Employees</th><th class=\"num\">Rows</th></tr></thead><tbody>\n";
      // The rows must stay in page order: the script goes to the first whose data-last is not
      // below the employee asked for. An employee whose loans run over two pages is thus sent to
      // the first of them. The number k + 1 is the one that loan_link works out.
      for (std::size_t k = 0; k < index_.size(); ++k) {
        const PageIndex& p = index_[k];
        out += "<tr data-first=\"";
        append_code_html(out, p.first_employee);
        out += "\" data-last=\"";
        append_code_html(out, p.last_employee);
        out += "\"><td><a href=\"";
        append_file_link(out, files_.page_link(k + 1));
        out += "\">" + std::to_string(k + 1) + "</a></td><td>" + count_shown(p.first_loan + 1) + " to " +
               count_shown(p.first_loan + p.loans) + "</td><td>" + code_html(p.first_employee) + " to " +
               code_html(p.last_employee) + "</td>" + count_cell(p.rows) + "</tr>\n";
      }
      out += "</tbody></table></div></section>\n";
    }
  }
  out += "<footer>Written by cuopr-host " + text_html(f.host_version) +
         ". Amounts are shown as they are paid, in the minor unit of " + std::to_string(decimals_) +
         " decimals (HOST_SETTINGS Decimals); the exact amount is in each one's tooltip, and beside it where the "
         "two differ.</footer>\n";
  out += data_json(f);
  return out + page_end();
}

}  // namespace cuopr::refhost
