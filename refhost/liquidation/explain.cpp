/*
 * Runs the module for one loan or all loans of an employee and prints how each result came about,
 * as text or JSON. The steps are: load the module, open the store and read the checked payroll,
 * run the loans in one worker, then build the whole output and write it. Explanations go to
 * standard output and messages to standard error, so that the output can be piped. Each way to
 * fail has its own ExplainEnd; explain() turns the exceptions that run() lets through into the
 * last of them.
 */
#include "refhost/liquidation/explain.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "refhost/explain/loan_explanation.h"
#include "refhost/liquidation/check/checked_payroll.h"
#include "refhost/liquidation/output/loan_explanations.h"
#include "refhost/liquidation/run/loan_runs.h"
#include "refhost/liquidation/run_store.h"
#include "refhost/session/module_loader.h"
#include "refhost/text/number_literal.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

constexpr const char* kProgram = "cuopr-host explain";

void say(const std::string& text) { std::cerr << kProgram << ": " << text << '\n'; }

std::string loans_wanted(const ExplainOptions& o) {
  return o.loan ? "no loan N_PRESTAMO " + sql_quoted(*o.loan) + " of EMPLEADO " + sql_quoted(o.employee)
                : "no loans of EMPLEADO " + sql_quoted(o.employee);
}

// Takes the loans' results as they come and keeps them in loan order.
class Results : public RunObserver {
public:
  // Keeps references to the payroll, status line and prompt, which must outlive it. The results
  // have their full size from the start, so each loan has its place whatever the order in which
  // loans finish.
  Results(const Payroll& payroll, StatusLine& status, StopPrompt& prompt)
      : payroll_(payroll), status_(status), prompt_(prompt), results_(payroll.loans.size()) {}
  void loan_done(std::size_t loan, LoanResult result) override {
    results_.at(loan) = std::move(result);
    ++done_;
  }
  bool stop_prompt(std::size_t loan, std::string_view message) override {
    return prompt_.ends(loan_name(payroll_.loans[loan]), message);
  }
  void tick() override { status_.progress(done_); }
  // Gives the stored results themselves, not a copy; explanations may show notes held in them, so
  // they must stay until the output is built.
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

ExplainEnd run(const ExplainOptions& o) {
  ModuleEntry entry = nullptr;
  try {
    entry = load_module(o.module_path.empty() ? default_module_path() : o.module_path);
  } catch (const std::exception& e) {
    say(e.what());
    return ExplainEnd::no_module;
  }
  // A server address is no file, so only a path is tested here; a missing file is then told apart
  // from one that cannot be read.
  if (!is_server_uri(o.db_path) && access(o.db_path.c_str(), F_OK) != 0) {
    say("no database " + o.db_path);
    return ExplainEnd::missing;
  }

  LiquidationOptions check;
  check.db_path = o.db_path;
  check.period = o.period;
  check.employee = o.employee;
  check.loan = o.loan;
  check.program = kProgram;
  Payroll payroll;
  std::vector<Loan> left_out;
  // Held to the end: the worker reads what it reads (on PostgreSQL its very snapshot).
  std::unique_ptr<Store> store;
  try {
    store = open_run_store(check);
    // No message is added here when the store or the payroll is not given; the run just ends as
    // bad data.
    if (!store || !read_checked_payroll(check, *store, payroll, left_out)) return ExplainEnd::bad_data;
    payroll.money = store->read_money_settings();
  } catch (const StoreUnopenable& e) {
    say(e.what());
    return ExplainEnd::missing;
  } catch (const StoreLocked&) {
    throw;
  } catch (const std::exception& e) {
    say(std::string("cannot read the payroll: ") + e.what());
    return ExplainEnd::bad_data;
  }
  if (payroll.loans.empty()) {
    say(loans_wanted(o) + " in MSP");
    return ExplainEnd::missing;
  }

  StatusLine status(payroll.loans.size());
  StopPrompt prompt(o.on_sql_error, status);
  Results results(payroll, status, prompt);
  RunEnd end;
  try {
    const StoreAddress address = store->shared_address();
    end = run_in_workers(payroll, entry, address, RunKeeps{true, false}, 1, results);
  } catch (const CallRefused& e) {
    // The progress line is cleared before the message, so that the two do not run together on the
    // terminal.
    status.clear();
    say(std::string(e.what()) + "; nothing was written");
    return ExplainEnd::refused;
  }
  status.clear();
  // end.loan is read only when the run was ended at the prompt. The results are then incomplete,
  // and no explanation is printed, not even for the loans already done.
  if (end.ended) {
    say("ended at the stop prompt, at " + loan_name(payroll.loans[end.loan]) +
        "; nothing was written (--on-sql-error go-on explains the loan without its movements)");
    return ExplainEnd::ended;
  }

  std::string text;
  for (std::size_t i = 0; i < payroll.loans.size(); ++i) {
    const LoanExplanation e = explanation_of_loan(payroll, payroll.loans[i], results.all()[i]);
    if (o.format == ExplanationFormat::json)
      text += explanation_line(e);
    else
      text += (i == 0 ? "" : "\n") + explanation_text(e);
  }
  // fwrite may only fill the buffer, so a full disk or a closed pipe can first show at fflush;
  // both are tested before the run counts as done.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    say("cannot write the explanation to standard output");
    return ExplainEnd::failed;
  }
  // Asked only after the output is written: a loan with an amount that is not finite is still
  // explained, and the end value alone marks the data as bad.
  return said_non_finite_rows(payroll, results.all()) ? ExplainEnd::bad_data : ExplainEnd::done;
}

}  // namespace

ExplainEnd explain(const ExplainOptions& options) {
  try {
    return run(options);
  } catch (const StoreLocked& e) {
    say(std::string(e.what()) + "; nothing was written");
    return ExplainEnd::locked;
  } catch (const std::exception& e) {
    say(e.what());
    return ExplainEnd::failed;
  }
}

}  // namespace cuopr::refhost
