// The Windows test host: a 32-bit console program that runs cases against cuopr.dll as a
// Windows host would, and writes their outcomes, so that the DLL can be compared with the
// native build under wine.
//
//   wine_case_host.exe [--explain] [MODULE] < cases.jsonl > outcomes.jsonl
//
// One case per line on standard input, one outcome per line on standard output, in order, as
// `cuopr-host run-case --jsonl` does; an unreadable line gets {"error": ...} in its place.
// With --explain the module's notes are kept, and each line is the case's explanation, as
// `cuopr-host explain-case --jsonl --format json` writes it.
// MODULE defaults to cuopr.dll beside cuoprhost.dll. The routines answer from the case in
// memory (no SQLite on this target): LIB gives the case's rows of the current employee and
// loan in FECHA order, and the statement that the module hands over is recorded, not run.
// Exit statuses: 0 done; 1 a line could not be read; 2 a wrong command line; 3 the module
// could not be loaded.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <exception>
#include <iostream>

#include <string>

#include "refhost/cases/case_answers.h"
#include "refhost/cases/case_explanation.h"
#include "refhost/cases/case_file.h"
#include "refhost/cases/case_lines.h"
#include "refhost/cases/case_runner.h"
#include "refhost/commands/exit_status.h"
#include "refhost/session/module_loader.h"

int main(int argc, char** argv) {
  using namespace cuopr::refhost;
  const bool explain = argc > 1 && std::string(argv[1]) == "--explain";
  const int rest = explain ? 2 : 1;
  if (argc > rest + 1) {
    std::cerr << "usage: wine_case_host.exe [--explain] [MODULE] < cases.jsonl > outcomes.jsonl\n";
    return kExitUsage;
  }
  // Bytes in and out as they are: the C runtime's text mode would turn "\n" into "\r\n" and
  // end the input at a Ctrl-Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);

  ModuleEntry entry = nullptr;
  try {
    entry = load_module(argc == rest + 1 ? argv[rest] : default_module_path());
  } catch (const std::exception& e) {
    std::cerr << "wine_case_host: " << e.what() << '\n';
    return kExitModule;
  }
  // A refused call is an outcome like any other here: the cases compare it with their own.
  const SessionSetup setup = explain ? SessionSetup(keep_notes) : SessionSetup();
  const CaseLinesRun run = run_case_lines(
      std::cin, std::cout, std::cerr, "wine_case_host",
      [entry, &setup](const Case& c) {
        CaseAnswers answers(c);
        return run_case_with(c, answers, entry, setup);
      },
      explain ? OutcomeLine(explanation_line_of_case) : OutcomeLine(outcome_line));
  return run.all_read ? kExitOk : kExitBadInput;
}
