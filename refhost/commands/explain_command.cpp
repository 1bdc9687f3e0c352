// cuopr-host explain and explain-case: why a loan's call of the module posted the rows it
// did, from the module's own notes of its steps; for one loan of a database (or every loan of
// an employee), or for each case of a case file (or of standard input, one case a line). Text
// for a person, or --format json: one JSON object per loan, one per line.
#include <cmath>
#include <iostream>
#include <memory>

#include "refhost/cases/case_explanation.h"
#include "refhost/cases/run_case.h"
#include "refhost/commands/case_file_input.h"
#include "refhost/commands/commands.h"
#include "refhost/commands/exit_status.h"
#include "refhost/commands/explain.h"
#include "refhost/commands/option_checks.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

// The name in the messages of explain-case alone; the callback of explain spells out its own.
constexpr const char* kCaseProgram = "cuopr-host explain-case";
// Both subcommands take their --format words from this one map, so the two accept the same words.
const std::map<std::string, ExplanationFormat> kFormats{{"text", ExplanationFormat::text},
                                                        {"json", ExplanationFormat::json}};

// The command line of explain-case as parsed. A usable set has either a file or jsonl, not both
// and not neither; explain_cases checks that before it uses the rest.
struct ExplainCaseOptions {
  std::string file;
  bool jsonl = false;
  ExplanationFormat format = ExplanationFormat::text;
  std::string module_path;
};

// Both ways of reading cases call the module through here, so neither can run a case without the
// notes that its explanation is made from.
Outcome run_noted(const Case& c, ModuleEntry entry) { return run_case(c, entry, keep_notes); }

// The rows of a case that are no finite number, said on standard error after `where`; true
// when any. The case is explained all the same; a liquidation would refuse the loan.
bool said_non_finite_rows(const std::string& where, const Outcome& outcome) {
  // The loop does not stop at the first bad row: each one gets its own message, and the flag only
  // remembers that there was one.
  bool any = false;
  for (const auto& row : outcome.rows)
    if (!std::isfinite(row.amount)) {
      // NaN is tested first because it compares false with 0.0 and would otherwise be spelled
      // "-inf".
      std::cerr << kCaseProgram << ": " << where << ": bad data: the row " << shown_message(row.concept_code) << " "
                << (std::isnan(row.amount) ? "nan"
                    : row.amount > 0.0     ? "inf"
                                           : "-inf")
                << " is no finite number; a liquidation refuses it\n";
      any = true;
    }
  return any;
}

// A refused call (9) is said before a row that is no finite number (1).
int case_status(bool refused, bool non_finite) { return refused ? kExitRefused : non_finite ? kExitBadInput : kExitOk; }

// Runs the cases in the order of the file and writes each explanation before the next case is run.
// A refusal or a bad row only sets a flag, so the later cases are still explained and the status
// is settled at the end: a refused first case and a NaN row in the second give kExitRefused.
int explain_file(const ExplainCaseOptions& o, ModuleEntry entry) {
  CaseFileCases read;
  // A file that cannot be read ends the command here, before the module is called or anything is
  // written to standard output.
  if (const int status = read_case_file(o.file, kCaseProgram, read); status != kExitOk) return status;
  bool refused = false, non_finite = false;
  for (std::size_t i = 0; i < read.cases.size(); ++i) {
    Outcome outcome = run_noted(read.cases[i], entry);
    // The |= evaluates its right side even when the flag is already true, so the message of each
    // refused case is said; a short-circuiting || would drop those after the first.
    refused |= said_refusal(std::cerr, kCaseProgram, read.where(i), outcome);
    non_finite |= said_non_finite_rows(read.where(i), outcome);
    const LoanExplanation e = explanation_of_case(read.cases[i], outcome);
    // JSON ends each object with a newline. Text puts an empty line before each explanation but
    // the first, so it separates them without one at the top.
    if (o.format == ExplanationFormat::json)
      std::cout << explanation_json_text(e) << '\n';
    else
      std::cout << (i == 0 ? "" : "\n") << explanation_text(e);
  }
  return written(case_status(refused, non_finite), kCaseProgram, "the explanations");
}

// The options are checked before the module is loaded, so a wrong command line is reported as such
// even where the module cannot be loaded.
int explain_cases(const ExplainCaseOptions& o) {
  // Two booleans that are equal when both inputs are given (true, true) or neither is (false,
  // false). A file of "-" is not empty and counts as given.
  if (o.jsonl == !o.file.empty()) {
    std::cerr << kCaseProgram << ": give either a case FILE or --jsonl\n";
    return kExitUsage;
  }
  // The format starts as text, so --jsonl alone is refused too: json has to be asked for.
  if (o.jsonl && o.format != ExplanationFormat::json) {
    std::cerr << kCaseProgram << ": --jsonl writes one JSON object a line: give --format json with it\n";
    return kExitUsage;
  }
  ModuleEntry entry = nullptr;
  try {
    entry = load_module(o.module_path.empty() ? default_module_path() : o.module_path);
  } catch (const std::exception& e) {
    std::cerr << kCaseProgram << ": " << e.what() << '\n';
    return kExitModule;
  }
  if (!o.jsonl) return explain_file(o, entry);
  // Declared outside the lambda and captured by reference, so that a bad row in any line can still
  // change the status after the last one.
  bool non_finite = false;
  const int status = run_standard_input_lines(
      kCaseProgram, "the explanations",
      [entry, &non_finite](const Case& c) {
        Outcome outcome = run_noted(c, entry);
        non_finite |= said_non_finite_rows("standard input", outcome);
        return outcome;
      },
      explanation_line_of_case);
  // A bad row only replaces a success. Any other status of the run stands, which keeps the same
  // precedence as case_status.
  return status == kExitOk && non_finite ? kExitBadInput : status;
}

}  // namespace

// The options live in shared pointers because this function returns before the command line is
// parsed. The parser writes into their fields by reference, and the callbacks hold the pointers
// that keep them alive; status must outlive the parsing as well.
void add_explain_commands(CLI::App& app, int& status) {
  auto o = std::make_shared<ExplainOptions>();
  // Parsed apart from o->loan, which the callback sets only when --loan was given, so that an
  // absent option stays nullopt and means every loan.
  auto loan = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "explain", "Explain a loan of a payroll period: every value and rule that decided its rows, from the module");
  cmd->add_option("--db", o->location, "The host's database: an SQLite file, or a postgresql:// URI")->required();
  cmd->add_option("--period", o->period, "The payroll period (CPR.PERIODO)")->required();
  cmd->add_option("--employee", o->employee, "The employee (MSP.EMPLEADO)")->required();
  cmd->add_option("--loan", *loan, "The loan (MSP.N_PRESTAMO); every loan of the employee when not given");
  add_choice(cmd, "--format", o->format, kFormats, "text for a person, or json: one object per loan, one per line")
      ->default_str("text");
  add_choice(cmd, "--for", o->reader,
             {{"developer", ExplanationReader::developer}, {"employee", ExplanationReader::employee}},
             "developer: every value and rule by its field's name; employee: the amounts paid and why, in plain words")
      ->default_str("developer");
  add_choice(cmd, "--on-sql-error", o->on_sql_error, {{"end", SqlErrorAnswer::end}, {"go-on", SqlErrorAnswer::go_on}},
             "The answer at a stop prompt when there is no terminal to ask: end or go-on")
      ->default_str("end");
  cmd->add_option("--module", o->module_path, "The module's shared library (default: beside libcuoprhost.so)");
  cmd->callback([o, loan, cmd, &status] {
    if (cmd->count("--loan") > 0) o->loan = *loan;
    // Each option is valid alone; only the pair is refused, so the check waits for the callback,
    // which runs once all are parsed.
    if (o->reader == ExplanationReader::employee && o->format == ExplanationFormat::json) {
      std::cerr << "cuopr-host explain: --for employee is text for a person: give no --format json with it\n";
      status = kExitUsage;
      return;
    }
    status = explain(*o);
  });

  auto c = std::make_shared<ExplainCaseOptions>();
  CLI::App* case_cmd =
      app.add_subcommand("explain-case", "Explain the call of each case of a case file, from the module's notes");
  // Not marked as required, because --jsonl goes without it; explain_cases checks the two
  // together.
  case_cmd->add_option("file", c->file,
                       "Case file: a case, a golden file (description, case, expected) or a JSON array of them; "
                       "- for standard input");
  case_cmd->add_flag("--jsonl", c->jsonl,
                     "Read one case per line on standard input, write one explanation per line (--format json)");
  add_choice(case_cmd, "--format", c->format, kFormats, "text for a person, or json: one object per case, one per line")
      ->default_str("text");
  case_cmd->add_option("--module", c->module_path, "The module's shared library (default: beside libcuoprhost.so)");
  case_cmd->callback([c, &status] { status = explain_cases(*c); });
}

}  // namespace cuopr::refhost
