// The cases of a command's case FILE ("-": standard input): a case, a golden file, or a JSON
// array of either, all read before any of them runs, so that a file with a case that cannot
// be read gives no output at all; and the commands' handling of standard input and output.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "refhost/cases/case_file.h"
#include "refhost/cases/case_lines.h"
#include "refhost/cases/golden_file.h"

namespace cuopr::refhost {

struct CaseFileCases {
  std::string file;   // as shown in messages
  bool many = false;  // the file holds an array
  std::vector<CaseDocument> documents;
  std::vector<Case> cases;

  // "FILE" or "FILE: case N": where messages place a case.
  std::string where(std::size_t i) const { return file + (many ? ": case " + std::to_string(i + 1) : ""); }
};

// Reads and checks every case of the file; on failure says why, after the program's name, and
// gives the exit status.
int read_case_file(const std::string& path, const std::string& program, CaseFileCases& out);

// The status, when standard output took everything written to it; kExitFailed, said (naming
// what was written: "the outcomes"), when not.
int written(int status, const std::string& program, const std::string& what);

// Cases one per line on standard input, a line for each on standard output (run_case_lines);
// the command's exit status.
int run_standard_input_lines(const std::string& program, const std::string& what,
                             const std::function<Outcome(const Case&)>& run, const OutcomeLine& line = outcome_line);

}  // namespace cuopr::refhost
