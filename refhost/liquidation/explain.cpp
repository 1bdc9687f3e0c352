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
#include "refhost/liquidation/run/result_collector.h"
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
  if (access(o.db_path.c_str(), F_OK) != 0) {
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
  std::size_t left_out = 0;
  try {
    if (!read_checked_payroll(check, payroll, left_out)) return ExplainEnd::bad_data;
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
  ResultCollector collector(payroll, nullptr, nullptr, status, prompt);
  const RunEnd end = run_here(payroll, entry, {o.db_path, true}, RunKeeps{true}, collector);
  status.clear();
  if (end.ended) {
    say("ended at the stop prompt, at " + loan_name(payroll.loans[end.loan]) +
        "; nothing was written (--on-sql-error go-on explains the loan without its movements)");
    return ExplainEnd::ended;
  }

  std::vector<LoanResult> results = collector.results();
  std::string text;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const LoanExplanation e = explanation_of_loan(payroll, i, results[i]);
    if (o.format == ExplanationFormat::json)
      text += explanation_line(e);
    else
      text += (i == 0 ? "" : "\n") + explanation_text(e);
  }
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    say("cannot write the explanation to standard output");
    return ExplainEnd::failed;
  }
  return said_non_finite_rows(payroll, results) ? ExplainEnd::bad_data : ExplainEnd::done;
}

}  // namespace

ExplainEnd explain(const ExplainOptions& options) {
  try {
    return run(options);
  } catch (const std::exception& e) {
    say(e.what());
    return ExplainEnd::failed;
  }
}

}  // namespace cuopr::refhost
