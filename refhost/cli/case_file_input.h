// The cases of a command's case FILE ("-": standard input): one case, or a JSON array of
// cases, all read before any of them runs, so that a file with a case that cannot be read
// gives no output at all.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "refhost/cases/case_file.h"
#include "refhost/cases/case_lines.h"

namespace cuopr::refhost {

struct CaseFileInput {
  std::vector<Case> cases;
  bool many = false;  // the file holds an array: outcomes are named "case N"
  int status = 0;     // kExitOk, or the exit status of what could not be read (said on standard error)
};

CaseFileInput read_case_file(const std::string& file, const std::string& program);

// "FILE" or "FILE: case N": where messages place the case (FILE as messages show it).
std::string case_place(const std::string& file, const CaseFileInput& input, std::size_t index);

// The status, when standard output took everything written to it; kExitFailed, said (naming
// what was written: "the outcomes"), when not.
int written(int status, const std::string& program, const std::string& what);

// Cases one per line on standard input, a line for each on standard output (run_case_lines);
// the command's exit status.
int run_standard_input_lines(const std::string& program, const std::string& what,
                             const std::function<Outcome(const Case&)>& run, const OutcomeLine& line = outcome_line);

}  // namespace cuopr::refhost
