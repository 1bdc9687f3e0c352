// cuopr-host explain and explain-case: why a loan's call of the module posted the rows it
// did, from the module's own notes of its steps; for one loan of a database (or every loan of
// an employee), or for each case of a case file. Text for a person, or --format json: one
// JSON object per loan, one per line.
#include <cstdio>
#include <iostream>
#include <memory>

#include "refhost/cases/case_explanation.h"
#include "refhost/cases/run_case.h"
#include "refhost/cli/case_file_input.h"
#include "refhost/cli/commands.h"
#include "refhost/liquidation/explain.h"
#include "refhost/liquidation/output/loan_explanations.h"

namespace cuopr::refhost {
namespace {

const std::map<std::string, ExplanationFormat> kFormats{{"text", ExplanationFormat::text},
                                                        {"json", ExplanationFormat::json}};

// The switch has no default; the return after it serves values outside the enumerators, which C++
// lets an enum hold.
int exit_status(ExplainEnd end) {
  switch (end) {
    case ExplainEnd::done: return kExitOk;
    case ExplainEnd::bad_data: return kExitBadInput;
    case ExplainEnd::missing: return kExitUsage;
    case ExplainEnd::no_module: return kExitModule;
    case ExplainEnd::ended: return kExitEnded;
    case ExplainEnd::refused: return kExitRefused;
    case ExplainEnd::failed: return kExitFailed;
  }
  return kExitFailed;
}

// Filled by the command-line parser and read by explain_cases; an empty module_path means the
// default module.
struct ExplainCaseOptions {
  std::string file;
  ExplanationFormat format = ExplanationFormat::text;
  std::string module_path;
};

// Loads the module, reads all the cases, runs each with its notes kept and writes the explanations
// in one go. The first step that fails settles the status: with both a module that cannot be
// loaded and a bad case file, it is kExitModule.
int explain_cases(const ExplainCaseOptions& o) {
  constexpr const char* program = "cuopr-host explain-case";
  ModuleEntry entry = nullptr;
  try {
    entry = load_module(o.module_path.empty() ? default_module_path() : o.module_path);
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << '\n';
    return kExitModule;
  }
  const CaseFileInput input = read_case_file(o.file, program);
  if (input.status != kExitOk) return input.status;
  // Gathered whole before any of it is written, so an exception from a later case leaves no
  // partial output.
  std::string text;
  bool refused = false;
  for (std::size_t i = 0; i < input.cases.size(); ++i) {
    // keep_notes is the session setup that has the outcome carry the module's notes, from which
    // the explanation is drawn.
    Outcome outcome = run_case(input.cases[i], entry, keep_notes);
    // A refusal does not end the loop: the case is still explained, the others still run, and the
    // status tells of it at the end.
    if (outcome.refusal != CUOPR_REFUSAL_NONE) {
      std::cerr << program << ": " << case_place(o.file, input, i) << ": the module refused the call (refusal "
                << outcome.refusal << "): " << cuopr_host_refusal_message(outcome.refusal) << '\n';
      refused = true;
    }
    const LoanExplanation e = explanation_of_case(input.cases[i], outcome);
    // The text form puts a line break before each explanation but the first; the JSON form adds
    // nothing between them.
    if (o.format == ExplanationFormat::json)
      text += explanation_line(e);
    else
      text += (i == 0 ? "" : "\n") + explanation_text(e);
  }
  // fwrite may only fill the stdio buffer, so the flush is checked too: a full disk can first show
  // there.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::cerr << program << ": cannot write the explanation to standard output\n";
    return kExitFailed;
  }
  return refused ? kExitRefused : kExitOk;
}

}  // namespace

// Registers both commands. CLI11 keeps references to the option targets and runs the callbacks
// during the parse, after this function has returned. The callbacks therefore own the options
// through shared pointers, while status is held by reference and must outlive the parse.
void add_explain_commands(CLI::App& app, int& status) {
  auto o = std::make_shared<ExplainOptions>();
  auto loan = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "explain", "Explain a loan of a payroll period: every value and rule that decided its rows, from the module");
  cmd->add_option("--db", o->db_path, "The host's SQLite database")->required();
  cmd->add_option("--period", o->period, "The payroll period (CPR.PERIODO)")->required();
  cmd->add_option("--employee", o->employee, "The employee (MSP.EMPLEADO)")->required();
  cmd->add_option("--loan", *loan, "The loan (MSP.N_PRESTAMO); every loan of the employee when not given");
  cmd->add_option("--format", o->format, "text for a person, or json: one object per loan, one per line")
      ->transform(CLI::CheckedTransformer(kFormats))
      ->default_str("text");
  cmd->add_option("--on-sql-error", o->on_sql_error,
                  "The answer at a stop prompt when there is no terminal to ask: end or go-on")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, SqlErrorAnswer>{{"end", SqlErrorAnswer::end}, {"go-on", SqlErrorAnswer::go_on}}))
      ->default_str("end");
  cmd->add_option("--module", o->module_path, "The module's shared library (default: next to cuopr-host)");
  cmd->callback([o, loan, cmd, &status] {
    // The count tells a --loan that was given, even an empty one, from none; only then is o->loan
    // set.
    if (cmd->count("--loan") > 0) o->loan = *loan;
    status = exit_status(explain(*o));
  });

  auto c = std::make_shared<ExplainCaseOptions>();
  CLI::App* case_cmd =
      app.add_subcommand("explain-case", "Explain the call of each case of a case file, from the module's notes");
  case_cmd->add_option("file", c->file, "Case file: one case or a JSON array of cases; - for standard input")
      ->required();
  // default_str changes only what the help shows; without --format, the value used is the member's
  // own initial one.
  case_cmd->add_option("--format", c->format, "text for a person, or json: one object per case, one per line")
      ->transform(CLI::CheckedTransformer(kFormats))
      ->default_str("text");
  case_cmd->add_option("--module", c->module_path, "The module's shared library (default: next to cuopr-host)");
  case_cmd->callback([c, &status] { status = explain_cases(*c); });
}

}  // namespace cuopr::refhost
