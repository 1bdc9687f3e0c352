// Builds a period's report as its loans come in, in loan order: the totals of each concept,
// the capital installments for the histogram, the loans that stand out, and the table of every
// loan with its explanation. Memory stays bounded: the table waits in memory a page at a time
// (kLoansPerPage loans); a payroll of more loans gets companion pages, each written as soon
// as it is full, and the main page keeps the summary, the charts and an index of the pages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refhost/report/report_explanation.h"
#include "refhost/report/report_facts.h"
#include "refhost/report/report_files.h"
#include "refhost/session/queue_row.h"
#include "refhost/text/concept_names.h"

namespace cuopr::refhost {

inline constexpr std::size_t kLoansPerPage = 5000;
// Of each kind of loan that stands out, the page lists the first ones and counts the rest.
inline constexpr std::size_t kLoansListed = 100;
inline constexpr std::size_t kLargestAmounts = 10;

// What a committed period's report found of a loan beside its rows.
enum class LoanFinding {
  none,
  not_in_msp,        // RESULTS holds its rows, MSP no longer holds the loan
  differs_from_run,  // the module, run again on today's data, gives other rows
};

struct ReportLoan {
  std::string_view employee;         // as stored
  std::string_view number;           // as stored
  std::string_view capital_concept;  // CMP:CPTO_K of its concept set; empty when not known
  const std::vector<QueueRow>* rows = nullptr;
  const ReportExplanation* explanation = nullptr;  // none: not explained
  LoanFinding finding = LoanFinding::none;
  const std::vector<QueueRow>* run_rows = nullptr;  // differs_from_run: the rows of the run now
  // What its rows show to look at (rows that pay nothing, deductions above the balance or the
  // share of the salary base), one sentence each; none or empty: nothing.
  const std::vector<std::string>* look = nullptr;
};

class ReportBuilder {
public:
  // `decimals`: of the minor unit that the rows' payable amounts are in.
  // `names`: of the concepts, shown beside their codes; must outlive the builder.
  ReportBuilder(ReportFiles& files, int decimals, const ConceptNames& names)
      : files_(files), decimals_(decimals), names_(names) {}

  // The next loan, in loan order. Throws when a companion page cannot be written.
  void add(const ReportLoan& loan);
  // The loans of the period compared with, and what each paid in all (minor units), by
  // employee and loan; given before the first loan, it makes the page compare them loan by loan.
  void compare_loans(std::map<std::pair<std::string, std::string>, std::int64_t> loans);
  // Writes the main page and the last companion page.
  void finish(const ReportFacts& facts);

  std::size_t loans() const { return loans_; }

private:
  enum Kind { balance_cap, movement_cap, no_row, interest_not_due, not_in_msp, differs, needs_look, kKinds };
  struct Listed {
    std::size_t loan;
    std::string employee, number;
    std::string detail_html;
  };
  struct StandOut {
    std::size_t count = 0;
    std::vector<Listed> first;
  };
  struct Amount {
    double amount;
    std::size_t loan;
    std::string employee, number, concept_code;
  };
  struct PageIndex {
    std::size_t first_loan, loans, rows;
    std::string first_employee, last_employee;
  };

  std::string concept_html(const std::string& code) const;
  std::string concept_title(const std::string& code) const;
  void note(Kind kind, const ReportLoan& loan, std::string detail_html);
  void note_amount(const ReportLoan& loan, const QueueRow& row);
  void add_table_rows(const ReportLoan& loan);
  // The page that holds the loan's row in the table, and the link to it.
  std::string loan_link(std::size_t loan, std::string_view employee, std::string_view number) const;
  void write_page();
  std::string table_html(const std::string& rows) const;

  std::string main_page(const ReportFacts& facts) const;
  std::string facts_html(const ReportFacts& facts) const;
  std::string totals_html(const ReportFacts& facts) const;
  std::string stand_out_html(const ReportFacts& facts) const;
  // Says how many loans have no explanation, and why, when any has none.
  std::string unexplained_note(const ReportFacts& facts) const;
  std::string data_json(const ReportFacts& facts) const;

  std::string payable_cell(const QueueRow& row) const;
  std::string rows_text_html(const std::vector<QueueRow>& rows) const;

  ReportFiles& files_;
  int decimals_;
  const ConceptNames& names_;
  std::size_t loans_ = 0;
  std::size_t rows_ = 0;
  std::size_t explained_ = 0;  // loans with an explanation
  std::map<std::string, ConceptSum> totals_;
  std::vector<double> capital_;
  std::array<StandOut, kKinds> stand_out_{};
  std::vector<Amount> largest_;  // the largest amounts, largest first

  // The loans compared with those of another period: new, ended, changed, each list the
  // largest kLoansListed by size (of a change, by the difference's size), and the counts.
  struct Change {
    std::int64_t size, before, now;
    std::size_t loan;  // its place in loan order; of an ended loan, none of this period
    std::string employee, number;
  };
  struct ChangeList {
    std::size_t count = 0;
    std::vector<Change> largest;
    void add(Change c);
  };
  void compare_loan(const ReportLoan& loan);
  std::string compared_loans_html(const ReportFacts& facts) const;
  std::optional<std::map<std::pair<std::string, std::string>, std::pair<std::int64_t, bool>>> compared_;
  ChangeList new_loans_, ended_loans_, changed_loans_;

  // The page being filled: its table rows and explanations.
  bool companion_pages_ = false;
  std::size_t page_first_loan_ = 0;
  std::size_t page_rows_ = 0;
  std::string page_table_, page_why_;
  std::string page_first_employee_, page_last_employee_;
  std::vector<PageIndex> index_;
};

}  // namespace cuopr::refhost
