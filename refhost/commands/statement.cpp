/*
 * Builds one employee's statement by joining two sources on the loan number: the rows stored for
 * the committed period, and a new run of today's loans through the module. The stored rows give
 * the amounts; the new run gives the reasons and shows whether today's result differs. The whole
 * text is built before any of it goes to standard output, so a failure on the way leaves no
 * partial statement there.
 */
#include "refhost/commands/statement.h"

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "refhost/commands/exit_status.h"
#include "refhost/commands/exit_status_of.h"
#include "refhost/explain/employee_words.h"
#include "refhost/report/statement_page.h"
#include "refhost/run/checked_payroll.h"
#include "refhost/run/loan_runs.h"
#include "refhost/run/run_store.h"
#include "refhost/session/module_loader.h"
#include "refhost/terminal/voice.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

constexpr const char* kProgram = "cuopr-host statement";

// Keeps each loan's result at the loan's index in the payroll. The vector has its full size from
// the start, so results may come in any order, and at() throws on an index outside the payroll.
class Results : public RunObserver {
public:
  explicit Results(std::size_t loans) : results_(loans) {}
  void loan_done(std::size_t loan, LoanResult result) override { results_.at(loan) = std::move(result); }
  bool stop_prompt(std::size_t, std::string_view) override { return true; }  // end: no terminal is asked
  void tick() override {}
  std::vector<LoanResult>& all() { return results_; }

private:
  std::vector<LoanResult> results_;
};

struct LoanOfStatement {
  std::vector<PaidRow> committed;
  bool committed_any = false;
  std::optional<std::size_t> in_payroll;  // its place in the payroll read today
};

// The order of rows counts. Today's amounts are turned into minor units first, so a difference too
// small to change the payable amount is no difference.
bool same_rows(const std::vector<PaidRow>& a, const std::vector<QueueRow>& b, int decimals) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].concept_code != b[i].concept_code || payable_minor_units(b[i].amount, decimals) != a[i].payable)
      return false;
  return true;
}

int run(const StatementOptions& o) {
  ModuleEntry entry = nullptr;
  try {
    entry = load_module(o.module_path.empty() ? default_module_path() : o.module_path);
  } catch (const std::exception& e) {
    say(e.what());
    return kExitModule;
  }
  if (!location_is_there(o.location)) {
    say("no database " + o.location);
    return kExitUsage;
  }
  const RunSource source{.location = o.location,
                         .period = o.period,
                         .employee = o.employee,
                         .loan = std::nullopt,
                         .lock_wait = RunSource{}.lock_wait,
                         .verify = false,
                         .commit = false,
                         .skip_invalid = false,
                         .jobs = 1};
  std::unique_ptr<Store> store;
  try {
    store = open_run_store(source);
  } catch (const StoreUnopenable& e) {
    say(e.what());
    return kExitUsage;
  }
  if (!store) return kExitBadInput;

  StatementFacts facts;
  facts.employee = o.employee;
  const MoneySettings money = store->read_money_settings();
  facts.decimals = money.decimals;
  const ConceptNames names = store->read_concept_names();
  const std::optional<PeriodHeading> heading = store->read_period_heading(o.period);
  facts.period_in_cpr = heading.has_value();
  // A period without a heading is still shown, under its code alone.
  facts.period = heading.value_or(PeriodHeading{o.period, {}, {}, {}});
  const std::vector<RunRecord> runs = store->read_run_records(o.period);
  // The last record is taken as the latest commit, so this relies on the order in which the store
  // returns them.
  if (!runs.empty()) facts.last_commit = runs.back();
  const std::vector<std::string> periods = store->stored_periods();
  // Either sign is enough: a run record for the period, or the period's presence among the stored
  // ones.
  bool period_committed = !runs.empty();
  for (const auto& p : periods) period_committed = period_committed || p == o.period;
  if (!period_committed) {
    say("period " + sql_text_shown(o.period) +
        " has not been committed: RESULTS holds none of its rows; liquidate it with --commit first");
    return kExitUsage;
  }

  // The committed rows of the employee, by loan.
  std::map<std::string, LoanOfStatement> loans;
  {
    const std::unique_ptr<StoredRows> rows = store->read_stored_rows(o.period);
    StoredRow row;
    // The reader goes through the whole period and rows of other employees are skipped. The map
    // sorts by loan number, which becomes the order of the statement.
    while (rows->next(row)) {
      if (row.employee != o.employee) continue;
      LoanOfStatement& l = loans[row.loan];
      l.committed.push_back({row.concept_code, row.payable});
      l.committed_any = true;
    }
  }

  // Today's loans of the employee, run again with their notes kept for the reasons.
  Payroll payroll;
  std::vector<Loan> left_out;
  bool payroll_read = false;
  try {
    payroll_read = read_checked_payroll(source, *store, payroll, left_out);
  } catch (const StoreLocked&) {
    // A lock ends the command through the handler in write_statement(); other failures only cost
    // the statement its reasons.
    throw;
  } catch (const std::exception& e) {
    say(std::string("cannot read today's loan data: ") + e.what());
  }
  if (!payroll_read) {
    // A failed read may have left some loans behind. Clearing them means that nothing is run and
    // no loan counts as found today.
    payroll.loans.clear();
    facts.notes.push_back("Today's loan data could not be read: the amounts stand without their reasons.");
  }
  payroll.money = money;
  payroll.concept_names = names;
  // Indexing adds loans that have no committed rows, so an entry may be committed only, in today's
  // data only, or both.
  for (std::size_t i = 0; i < payroll.loans.size(); ++i) loans[payroll.loans[i].number].in_payroll = i;
  if (loans.empty()) {
    say("no committed rows and no loans of EMPLEADO " + sql_text_shown(o.employee) + " in period " +
        sql_text_shown(o.period));
    return kExitUsage;
  }

  Results results(payroll.loans.size());
  if (!payroll.loans.empty()) {
    const RunEnd end =
        run_in_workers(payroll, entry, store->shared_address(), RunKeeps{.notes = true, .products = {}}, 1, results);
    // stop_prompt() answers true, so a failed statement ends the run, and the command stops here
    // before writing.
    if (end.ended) {
      say("a statement on LIB failed for " + loan_name(payroll.loans[end.loan]) + "; nothing was written");
      return kExitEnded;
    }
  }

  for (auto& [number, l] : loans) {
    StatementLoan s;
    s.number = number;
    s.committed = l.committed_any;
    // When today's data could not be read, nothing is known about the loan's presence, so it is
    // not reported as missing.
    s.in_loan_data = l.in_payroll.has_value() || !payroll_read;
    if (l.in_payroll) {
      const LoanResult& result = results.all()[*l.in_payroll];
      const NoteIndex notes(result.notes);
      s.words = employee_loan(&notes, l.committed, names, money.decimals);
      s.explained = !result.notes.empty();
      // A loan without committed rows has nothing to compare with and is never marked as
      // differing.
      s.differs_today = l.committed_any && !same_rows(l.committed, result.rows, money.decimals);
    } else {
      s.words = employee_loan(nullptr, l.committed, names, money.decimals);
    }
    facts.loans.push_back(std::move(s));
  }

  const std::string text = o.format == StatementFormat::html ? statement_html(facts) : statement_text(facts);
  // The flush is checked too, because a buffered write can seem to succeed and fail only when it
  // reaches the output.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    say("cannot write the statement to standard output");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

int write_statement(const StatementOptions& options) {
  speak_for(kProgram);
  try {
    return run(options);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    say(message_of(failure));
    return exit_status_of(failure);
  }
}

}  // namespace cuopr::refhost
