/*
 * Explains the loans of one employee, or a single loan, by running them through the module without
 * committing anything. The run loads the module, reads the payroll from a store it keeps open, and
 * has one worker turn each loan's result into text, which the observer files under the loan's
 * index. The texts are joined and written in one go at the end, so a failure before that point
 * leaves standard output empty. Failures that the run does not settle itself reach the outer
 * function, which maps them to an exit status.
 */
#include "refhost/commands/explain.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "refhost/commands/exit_status.h"
#include "refhost/commands/exit_status_of.h"
#include "refhost/explain/employee_words.h"
#include "refhost/explain/loan_explanation.h"
#include "refhost/outputs/loan_explanations.h"
#include "refhost/run/checked_payroll.h"
#include "refhost/run/loan_runs.h"
#include "refhost/run/run_store.h"
#include "refhost/session/module_loader.h"
#include "refhost/terminal/voice.h"
#include "refhost/text/number_literal.h"
#include "refhost/text/shown_text.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

constexpr const char* kProgram = "cuopr-host explain";

// The start of a message that the caller completes with the table's name; it names the loan only
// when one was asked for.
std::string loans_wanted(const ExplainOptions& o) {
  return o.loan ? "no loan N_PRESTAMO " + sql_quoted(*o.loan) + " of EMPLEADO " + sql_quoted(o.employee)
                : "no loans of EMPLEADO " + sql_quoted(o.employee);
}

// Takes the loans' results as they come and keeps them in loan order.
class Results : public RunObserver {
public:
  // The results are sized from the payroll here, so the payroll must be fully read before this is
  // built, and it must outlive the observer, as must the status line and the prompt.
  Results(const Payroll& payroll, StatusLine& status, StopPrompt& prompt)
      : payroll_(payroll), status_(status), prompt_(prompt), results_(payroll.loans.size()) {}
  // The index decides the place, not the order of arrival; at() throws on an index beyond the
  // payroll's loans.
  void loan_done(std::size_t loan, LoanResult result) override {
    results_.at(loan) = std::move(result);
    ++done_;
  }
  bool stop_prompt(std::size_t loan, std::string_view message) override {
    return prompt_.ends(loan_name(payroll_.loans[loan]), message);
  }
  void tick() override { status_.progress(done_); }
  std::vector<LoanResult>& all() { return results_; }

private:
  const Payroll& payroll_;
  StatusLine& status_;
  StopPrompt& prompt_;
  std::vector<LoanResult> results_;
  std::size_t done_ = 0;
};

// The rows of the loans that are no finite number, said on standard error; true when any.
bool said_non_finite_rows(const Payroll& payroll, const std::vector<LoanResult>& results) {
  // Goes on after the first hit, so one run names every NaN or infinite row.
  bool any = false;
  for (std::size_t i = 0; i < results.size(); ++i)
    for (const auto& row : results[i].rows)
      if (!std::isfinite(row.amount)) {
        say("bad data: the row " + row.concept_code + " " + number_literal(row.amount) + " of " +
            loan_name(payroll.loans[i]) + " is no finite number; a liquidation refuses it");
        any = true;
      }
  return any;
}

// The loan's amounts of this call and why, as the employee's statement says them.
std::string employee_explanation_text(const Payroll& payroll, const LoanExplanation& e) {
  // The employee is shown the payable amount, not the row's raw amount.
  std::vector<PaidRow> rows;
  for (const auto& row : e.rows) rows.push_back({row.concept_code, row.payable});
  const NoteIndex notes(e.notes);
  const int decimals = payroll.money.decimals;
  const EmployeeLoan loan = employee_loan(&notes, rows, payroll.concept_names, decimals);
  std::string out = "Loan " + shown_message(e.loan) + " of employee " + shown_message(e.employee) + ", period " +
                    shown_message(payroll.period.id) + "\n";
  return out + employee_loan_text(loan, decimals, "  ");
}

int run(const ExplainOptions& o) {
  // The module is loaded before the database is looked at, so with both missing the status is
  // kExitModule.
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

  // Nothing is verified or committed, and no invalid loan is skipped. The lock wait is the default
  // of RunSource, taken from a fresh one. Designated initializers must keep the order in which the
  // struct declares its fields.
  const RunSource check{.location = o.location,
                        .period = o.period,
                        .employee = o.employee,
                        .loan = o.loan,
                        .lock_wait = RunSource{}.lock_wait,
                        .verify = false,
                        .commit = false,
                        .skip_invalid = false,
                        .jobs = 1};
  Payroll payroll;
  std::vector<Loan> left_out;
  // Held to the end: the worker reads what it reads (on PostgreSQL its very snapshot).
  std::unique_ptr<Store> store;
  try {
    store = open_run_store(check);
    if (!store || !read_checked_payroll(check, *store, payroll, left_out)) return kExitBadInput;
    payroll.money = store->read_money_settings();
    payroll.concept_names = store->read_concept_names();
  } catch (const StoreUnopenable& e) {
    say(e.what());
    return kExitUsage;
  } catch (const StoreLocked&) {
    // This and StoreFailed are thrown on, so that the general handler below cannot report them as
    // bad data: they leave as kExitLocked and kExitFailed instead.
    throw;
  } catch (const StoreFailed&) {
    throw;
  } catch (const std::exception& e) {
    say(std::string("cannot read the payroll: ") + e.what());
    return kExitBadInput;
  }
  // An employee or loan that matches nothing is treated as a wrong request, hence kExitUsage and
  // not kExitBadInput.
  if (payroll.loans.empty()) {
    say(loans_wanted(o) + " in MSP");
    return kExitUsage;
  }

  StatusLine status(payroll.loans.size());
  StopPrompt prompt(o.on_sql_error, status);
  Results results(payroll, status, prompt);
  RunEnd end;
  try {
    const StoreAddress address = store->shared_address();
    // The explanation is made in the worker: only its text comes back, not the loan's notes.
    const bool json = o.format == ExplanationFormat::json;
    const bool for_employee = o.reader == ExplanationReader::employee;
    // The payroll is captured by reference and has to stay unchanged while the worker runs. The
    // reader is tested before the format, so an employee's text is made whichever format was asked
    // for.
    const LoanProduct explanation = [json, for_employee, &payroll](const std::string&, const Loan& loan,
                                                                   const LoanResult& result) {
      const LoanExplanation e = explanation_of_loan(payroll, loan, result);
      if (for_employee) return employee_explanation_text(payroll, e);
      return json ? explanation_line(e) : explanation_text(e);
    };
    // One product is asked for, which is why the explanation is found at products.at(0) below; the
    // notes themselves are not kept.
    end = run_in_workers(payroll, entry, address, RunKeeps{.notes = false, .products = {explanation}}, 1, results);
  } catch (const CallRefused& e) {
    // The progress line is cleared before the message is said, here and on the normal path.
    status.clear();
    say(std::string(e.what()) + "; nothing was written");
    return kExitRefused;
  }
  status.clear();
  if (end.ended) {
    say("ended at the stop prompt, at " + loan_name(payroll.loans[end.loan]) +
        "; nothing was written (--on-sql-error go-on explains the loan without its movements)");
    return kExitEnded;
  }

  std::string text;
  for (std::size_t i = 0; i < payroll.loans.size(); ++i) {
    const std::string& explanation = results.all()[i].products.at(0);
    // Text formats get an extra newline before each loan but the first: three loans have two
    // separators. JSON gets none, which leaves its lines unbroken.
    if (o.format != ExplanationFormat::json && i > 0) text += "\n";
    text += explanation;
  }
  // A full disk or closed pipe may show only at the flush, since fwrite can succeed into the
  // buffer; both are checked.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    say("cannot write the explanation to standard output");
    return kExitFailed;
  }
  // Checked after the explanation has gone out: a loan with a non-finite row is still explained,
  // but the command ends with kExitBadInput.
  return said_non_finite_rows(payroll, results.all()) ? kExitBadInput : kExitOk;
}

}  // namespace

int explain(const ExplainOptions& options) {
  speak_for(kProgram);
  try {
    return run(options);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    say(message_of(failure) + (is_failure<StoreLocked>(failure) ? "; nothing was written" : ""));
    return exit_status_of(failure);
  }
}

}  // namespace cuopr::refhost
