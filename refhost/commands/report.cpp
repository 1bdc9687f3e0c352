#include "refhost/commands/report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/host_records.h"
#include "refhost/commands/exit_status.h"
#include "refhost/commands/exit_status_of.h"
#include "refhost/files/file_digest.h"
#include "refhost/outputs/loans_to_look_at.h"
#include "refhost/outputs/output_clash.h"
#include "refhost/outputs/standard_streams.h"
#include "refhost/report/amount_text.h"
#include "refhost/report/explain_for_report.h"
#include "refhost/report/html_text.h"
#include "refhost/report/report_builder.h"
#include "refhost/report/report_files.h"
#include "refhost/report/stored_loans.h"
#include "refhost/run/in_loan_order.h"
#include "refhost/run/loan_runner.h"
#include "refhost/run/loan_runs.h"
#include "refhost/run/run_module.h"
#include "refhost/store/store.h"
#include "refhost/store/utc_time.h"
#include "refhost/terminal/interrupt.h"
#include "refhost/terminal/status_line.h"
#include "refhost/terminal/voice.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

// The one product of a loan run again: its explanation for the report.
// Each loan's explanation for the report, made in the worker.
LoanProduct report_explanation_of(const Payroll& payroll) {
  return [&payroll](const std::string&, const Loan& loan, const LoanResult& result) {
    return report_explanation_text(explain_for_report(payroll, loan, result));
  };
}

std::string escaped(std::string_view text) {
  std::string out;
  append_code_html(out, text);
  return out;
}

bool same_rows(const std::vector<QueueRow>& a, const std::vector<QueueRow>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const QueueRow& x, const QueueRow& y) {
    return x.concept_code == y.concept_code && x.amount == y.amount;
  });
}

// Today's loans of MSP, run again or not, paired with the period's rows in RESULTS in the order
// of their keys, and handed to the report in that order.
class PairedLoans : public RunObserver {
public:
  PairedLoans(const Payroll& payroll, StoredLoans& stored, ReportBuilder& builder, StatusLine& status,
              StopPrompt& prompt)
      : payroll_(payroll),
        stored_(stored),
        builder_(builder),
        status_(status),
        prompt_(prompt),
        in_order_(payroll.loans.size()) {
    for (const auto& set : payroll.concept_sets) {
      const CmpRecord cmp{{const_cast<std::uint8_t*>(set.cmp.data()), CUOPR_CMP_SIZE}};
      capital_.emplace_back(cmp.CPTO_K());
    }
  }

  void loan_done(std::size_t loan, LoanResult result) override {
    // Today's rows in the minor unit that the committed rows are shown in.
    for (auto& row : result.rows) row.payable = payable_minor_units(row.amount, payroll_.money.decimals).value_or(0);
    in_order_.take(loan, std::move(result), [&](std::size_t next, const LoanResult& r) { add(next, &r); });
  }
  bool stop_prompt(std::size_t loan, std::string_view message) override {
    return prompt_.ends(loan_name(payroll_.loans[loan]), message);
  }
  void tick() override { status_.progress(in_order_.done()); }

  // Loan `index` of MSP; `now`: the result of its call today, or none when it was not run.
  void add(std::size_t index, const LoanResult* now) {
    const Loan& loan = payroll_.loans[index];
    while (const StoredLoan* s = stored_.peek()) {
      if (!key_before(s->employee, s->number, loan.employee, loan.number)) break;
      add_stored_only(stored_.take());
    }
    std::vector<QueueRow> committed;
    if (const StoredLoan* s = stored_.peek(); s != nullptr && s->employee == loan.employee && s->number == loan.number)
      committed = stored_.take().rows;

    ReportLoan l;
    l.employee = loan.employee;
    l.number = loan.number;
    if (loan.concept_set != kNoConceptSet) l.capital_concept = capital_[loan.concept_set];
    l.rows = &committed;
    std::optional<ReportExplanation> why;
    if (now != nullptr) why = report_explanation_from(now->products.at(0));
    if (why) l.explanation = &*why;
    // What the committed rows show to look at, held to the balance and the salary base of today.
    std::vector<std::string> look;
    if (now != nullptr) {
      LoanResult paid = *now;
      paid.rows = committed;
      look = look_sentences(look_at_loan(loan, payroll_, paid), payroll_.money);
      l.look = &look;
    }
    if (now != nullptr && !same_rows(committed, now->rows)) {
      l.finding = LoanFinding::differs_from_run;
      l.run_rows = &now->rows;
      ++differing_;
    }
    builder_.add(l);
  }

  // The stored loans after the last loan of MSP.
  void finish() {
    while (stored_.peek() != nullptr) add_stored_only(stored_.take());
  }

  std::size_t differing() const { return differing_; }
  std::size_t not_in_msp() const { return not_in_msp_; }

private:
  void add_stored_only(const StoredLoan& s) {
    ReportLoan l;
    l.employee = s.employee;
    l.number = s.number;
    l.rows = &s.rows;
    l.finding = LoanFinding::not_in_msp;
    ++not_in_msp_;
    builder_.add(l);
  }

  const Payroll& payroll_;
  StoredLoans& stored_;
  ReportBuilder& builder_;
  StatusLine& status_;
  StopPrompt& prompt_;
  InLoanOrder<LoanResult> in_order_;
  std::vector<std::string> capital_;  // of each concept set
  std::size_t differing_ = 0;
  std::size_t not_in_msp_ = 0;
};

std::map<std::string, ConceptSum> stored_totals(Store& store, const std::string& period) {
  std::map<std::string, ConceptSum> totals;
  const auto rows = store.read_stored_rows(period);
  StoredRow row;
  while (rows->next(row)) {
    ConceptSum& t = totals[row.concept_code];
    ++t.rows;
    t.total += row.amount;
  }
  return totals;
}

// What each loan of the period paid in all, in minor units, by employee and loan.
std::map<std::pair<std::string, std::string>, std::int64_t> stored_loan_payables(Store& store,
                                                                                 const std::string& period) {
  std::map<std::pair<std::string, std::string>, std::int64_t> loans;
  const auto rows = store.read_stored_rows(period);
  StoredRow row;
  while (rows->next(row)) {
    std::int64_t& paid = loans[{row.employee, row.loan}];
    if (__builtin_add_overflow(paid, row.payable, &paid))
      throw std::overflow_error("a loan's payable total is beyond a 64-bit whole number of minor units");
  }
  return loans;
}

bool has_results(const std::vector<std::string>& periods, const std::string& period) {
  return std::binary_search(periods.begin(), periods.end(), period);
}

std::string known_periods(const std::vector<std::string>& periods) {
  if (periods.empty()) return "RESULTS holds no rows of any period";
  std::string out = "periods with results: ";
  for (std::size_t i = 0; i < periods.size() && i < 12; ++i) out += (i > 0 ? ", " : "") + sql_text_shown(periods[i]);
  return out + (periods.size() > 12 ? ", ..." : "");
}

// Read-only; a wait for another connection's lock is bounded, said, and given up at Ctrl-C.
StoreAddress report_store_address(const PeriodReportOptions& o) {
  StoreAddress address{.location = o.location, .read_only = true, .snapshot = {}, .lock_wait = {}};
  address.lock_wait.limit = o.lock_wait;
  address.lock_wait.give_up = [] { return interrupt_signal() != 0; };
  address.lock_wait.waiting = [](const std::string& what) {
    static std::mutex mutex;  // the readers of the data check wait side by side
    const std::lock_guard<std::mutex> hold(mutex);
    say(what);
  };
  return address;
}

// What a report has made so far, step by step.
struct ReportState {
  RunModule module;
  std::unique_ptr<Store> store;
  ReportFacts facts;
  Payroll payroll;
  bool run_again = true;  // today's loans are run again to explain them
};

// Each step returns the exit status when the report ends there.
using StepEnd = std::optional<int>;

// Before anything is opened or said: no message into a standard error that is the database,
// no report that is the database.
StepEnd refuse_clashing_outputs(const PeriodReportOptions& o) {
  const ClosedStreams closed = hold_standard_streams();
  if (!closed.held || standard_error_is_the_database(o.location)) return kExitUsage;
  OutputNames names;
  names.db = o.location;
  names.report = o.out_path;
  names.standard_output_used = false;
  names.is_report_page = is_report_page_name;
  if (const auto clash = output_clash(names)) {
    say(*clash + "; nothing was written");
    return kExitUsage;
  }
  return std::nullopt;
}

StepEnd load_the_module(const PeriodReportOptions& o, ReportState& r) {
  try {
    r.module = load_run_module(o.module_path);
  } catch (const std::exception& e) {
    say(e.what());
    return kExitModule;
  }
  return std::nullopt;
}

// Read-only, and of the host's schema (a table LIB missing is the stop prompt's to handle).
StepEnd open_the_store(const PeriodReportOptions& o, ReportState& r) {
  if (!location_is_there(o.location)) {
    say("no database " + o.location);
    return kExitUsage;
  }
  const StoreAddress address = report_store_address(o);
  try {
    r.store = open_store(address);
  } catch (const StoreUnopenable& e) {
    say(std::string(e.what()) + "; no report was written");
    return kExitUsage;
  }
  for (const auto& repair : r.store->repairs()) say(repair);
  std::string gaps;
  for (const auto& gap : r.store->schema_gaps())
    if (!(gap.table == "LIB" && gap.column.empty() && gap.problem.empty()))
      gaps += (gaps.empty() ? "" : "; ") + gap.text();
  if (!gaps.empty()) {
    say(shown_location(o.location) + " is not a database of the host's schema: " + gaps);
    return kExitBadInput;
  }
  return std::nullopt;
}

// The period's heading, its commits and the period compared with, from the store.
StepEnd read_the_committed_period(const PeriodReportOptions& o, ReportState& r) {
  Store& store = *r.store;
  ReportFacts& facts = r.facts;
  const std::optional<PeriodHeading> heading = store.read_period_heading(o.period);
  const std::vector<std::string> periods = store.stored_periods();
  facts.runs = store.read_run_records(o.period);
  if (!has_results(periods, o.period) && facts.runs.empty()) {
    if (!heading)
      say("no period " + sql_text_shown(o.period) + ": CPR holds no such period and RESULTS no rows of it (" +
          known_periods(periods) + ")");
    else
      say("period " + sql_text_shown(o.period) +
          " has not been committed: RESULTS holds none of its rows and no commit of it is recorded; liquidate it with "
          "--commit first, or write the report of a run with liquidate --report");
    return kExitUsage;
  }
  if (o.compare) {
    if (!has_results(periods, *o.compare) && store.read_run_records(*o.compare).empty()) {
      say("no committed results of period " + sql_text_shown(*o.compare) + " to compare with (" +
          known_periods(periods) + ")");
      return kExitUsage;
    }
    facts.compared = ComparedPeriod{*o.compare, stored_totals(store, *o.compare)};
  }
  facts.period = heading.value_or(PeriodHeading{o.period, {}, {}, {}});
  facts.period_in_cpr = heading.has_value();
  facts.from_this_run = false;
  facts.host_version = CUOPR_HOST_VERSION;
  if (!facts.runs.empty()) {
    const RunRecord& last = facts.runs.back();
    facts.liquidated_at = last.committed_at;
    facts.module = {last.module_path, last.module_bytes, last.module_sha256};
    facts.module_version = last.module_version;
  } else {
    facts.liquidated_at = "not recorded";
  }
  return std::nullopt;
}

// Today's loans, to be run again when their data still passes the check.
void read_todays_loans(const PeriodReportOptions& o, ReportState& r) {
  Store& store = *r.store;
  ReportFacts& facts = r.facts;
  try {
    PayrollRead read = store.read_payroll({o.period, std::nullopt}, o.jobs);
    if (read.faults.empty()) store.check_related_rows(read.payroll, read.faults, o.jobs);
    if (!read.faults.empty()) {
      r.run_again = false;
      const std::string first = describe(read.faults.front());
      const std::size_t n = read.faults.size();
      const std::string faults = std::to_string(n) + (n == 1 ? " fault" : " faults");
      say("today's data does not pass the check (" + faults + "; the first: " + shown_message(first) +
          "); the loans are reported as committed, without being run again");
      facts.notes_html.push_back("Today's data does not pass the check (" + faults + "; the first: " + escaped(first) +
                                 "), so the loans were not run again: the rows are those committed, unexplained.");
    }
    r.payroll = std::move(read.payroll);
  } catch (const std::exception& e) {
    say(std::string("cannot read today's loans: ") + e.what() + "; the rows in RESULTS are reported as they are");
    facts.notes_html.push_back("Today's loans cannot be read (" + escaped(e.what()) +
                               "): the rows are those committed, unexplained.");
    r.payroll = Payroll{};
    r.run_again = false;
  }
  // Paired with RESULTS in key order; two loans of one key (a fault of the data) pair once.
  const Payroll& payroll = r.payroll;
  for (std::size_t i = 1; i < payroll.loans.size(); ++i)
    if (key_before(payroll.loans[i].employee, payroll.loans[i].number, payroll.loans[i - 1].employee,
                   payroll.loans[i - 1].number))
      throw std::runtime_error("MSP's loans do not come in the order of their keys");
  if (r.run_again && !facts.runs.empty() && facts.runs.back().module_sha256 != r.module.file.sha256)
    facts.notes_html.push_back("The rows were committed with the module of SHA-256 " +
                               escaped(facts.runs.back().module_sha256) + "; the explanations are of " +
                               escaped(r.module.file.path) + " (SHA-256 " + r.module.file.sha256 +
                               "), run on today's data.");
}

// Today's loans run again (or not), paired with RESULTS, and the pages written in their
// temporary places.
StepEnd write_the_pages(const PeriodReportOptions& o, ReportState& r, ReportFiles& files, ReportBuilder& builder,
                        std::size_t& differing) {
  const Payroll& payroll = r.payroll;
  ReportFacts& facts = r.facts;
  StoredLoans stored(r.store->read_stored_rows(o.period));
  StatusLine status(payroll.loans.size());
  StopPrompt prompt(o.on_sql_error, status);
  PairedLoans paired(payroll, stored, builder, status, prompt);
  if (r.run_again) {
    const RunEnd end = run_in_workers(payroll, r.module.entry, r.store->shared_address(),
                                      RunKeeps{.notes = false, .products = {report_explanation_of(payroll)}},
                                      std::max(1u, o.jobs), paired);
    status.clear();
    if (end.ended) {
      say("ended at the stop prompt, at loan " + std::to_string(end.loan + 1) + " of " +
          std::to_string(payroll.loans.size()) + " (" + loan_name(payroll.loans[end.loan]) +
          "); no report was written");
      return kExitEnded;
    }
  } else {
    for (std::size_t i = 0; i < payroll.loans.size(); ++i) paired.add(i, nullptr);
  }
  paired.finish();
  if (paired.differing() > 0)
    facts.notes_html.push_back(count_shown(paired.differing()) +
                               " loans have other rows when the module runs on today's data than those committed: "
                               "see “Committed rows that differ” below.");
  if (paired.not_in_msp() > 0)
    facts.notes_html.push_back(count_shown(paired.not_in_msp()) +
                               " loans of RESULTS are no longer in MSP; their committed rows are shown unexplained.");
  facts.unexplained_html = !r.run_again              ? "they were not run again (see above)"
                           : paired.not_in_msp() > 0 ? "MSP no longer holds them, or the module made no notes"
                                                     : "the module made no notes of its steps for them";
  builder.finish(facts);
  check_interrupt();
  for (RunOutput* output : files.all()) output->finish();
  differing = paired.differing();
  return std::nullopt;
}

// Each page renamed into place, also when one before it failed.
StepEnd put_the_pages_in_place(ReportFiles& files) {
  bool placed = true;
  for (RunOutput* output : files.all()) {
    try {
      output->put_in_place();
    } catch (const std::exception& e) {
      say(e.what());
      placed = false;
    }
  }
  return placed ? StepEnd{} : StepEnd{kExitFailed};
}

// A report, in its order: outputs checked, module loaded, store opened, the committed period
// read, today's loans read and run again, the pages written and put in place, the summary.
int run(const PeriodReportOptions& o) {
  ReportState r;
  if (const StepEnd end = refuse_clashing_outputs(o)) return *end;
  if (const StepEnd end = load_the_module(o, r)) return *end;
  if (const StepEnd end = open_the_store(o, r)) return *end;
  if (const StepEnd end = read_the_committed_period(o, r)) return *end;
  read_todays_loans(o, r);

  r.payroll.money = r.store->read_money_settings();
  r.payroll.concept_names = r.store->read_concept_names();
  std::vector<std::string> notes;
  ReportFiles files(o.out_path, notes);
  for (const auto& note : notes) say(note);
  ReportBuilder builder(files, r.payroll.money.decimals, r.payroll.concept_names);
  if (o.compare) builder.compare_loans(stored_loan_payables(*r.store, *o.compare));
  std::size_t differing = 0;
  if (const StepEnd end = write_the_pages(o, r, files, builder, differing)) return *end;
  if (const StepEnd end = put_the_pages_in_place(files)) return *end;
  std::cerr << "report of period " << shown_message(o.period) << ": " << builder.loans() << " loans";
  if (files.pages() > 0) std::cerr << " (on " << files.pages() << " companion pages beside it)";
  std::cerr << ", " << o.out_path << '\n';
  if (differing > 0) std::cerr << "  " << differing << " loans give other rows on today's data than those committed\n";
  return kExitOk;
}

// What a report that failed says: no page of it is in place by then.
std::string failure_said(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const StoredRowFault&) {
    return "bad data: " + message_of(failure) + "; no report was written";
  } catch (...) {
    return message_of(failure) + "; no report was written";
  }
}

}  // namespace

int write_period_report(const PeriodReportOptions& options) {
  speak_for("cuopr-host report");
  catch_interrupts();
  try {
    return run(options);
  } catch (const Interrupted& e) {
    std::fputs("\n", stderr);
    say("interrupted; no report was written");
    die_of(e.signal());
  } catch (const StoreGaveUp&) {
    std::fputs("\n", stderr);
    say("interrupted; no report was written");
    die_of(interrupt_signal());
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    say(failure_said(failure));
    return exit_status_of(failure);
  }
}

}  // namespace cuopr::refhost
