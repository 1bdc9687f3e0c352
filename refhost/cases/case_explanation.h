// A case run with the module's notes kept, and its explanation: the form of
// `cuopr-host explain-case` and of the Windows test host's --explain.
#pragma once

#include "refhost/cases/case_file.h"
#include "refhost/cases/case_runner.h"
#include "refhost/explain/loan_explanation.h"

namespace cuopr::refhost {

// Turns the session's notes on (a setup for run_case or run_case_with).
void keep_notes(HostSession& session);

// The explanation of the case's call from its outcome; the notes are moved out of it.
LoanExplanation explanation_of_case(const Case& c, Outcome& outcome);

// Its JSON form as one line: an OutcomeLine of run_case_lines.
std::string explanation_line_of_case(const Case& c, Outcome& outcome);

}  // namespace cuopr::refhost
