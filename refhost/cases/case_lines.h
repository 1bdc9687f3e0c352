// Cases one per line (each bare or a golden file), outcomes one per line in the same order:
// the form of `cuopr-host run-case --jsonl`, `cuopr-host explain-case --jsonl` and of the Windows
// test host. A line that cannot be read gets
// {"error": "line N: ..."} in its place (also said on the error stream) and the other lines
// still run; no outcome is invented for it.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "refhost/cases/case_file.h"

namespace cuopr::refhost {

struct CaseLinesRun {
  bool all_read = true;      // every line could be read
  bool any_refused = false;  // the module refused a call (said on the error stream, with its line)
};

// The line written for a case's outcome, without its line break.
using OutcomeLine = std::function<std::string(const Case&, Outcome&)>;
// The outcome in the JSON form of the case format.
std::string outcome_line(const Case& c, Outcome& outcome);

// Says on the error stream, after the program's name and where the case stands ("FILE: case 2",
// "line 3"), that the module refused its call, with the refusal's code and message. True when
// the call was refused.
bool said_refusal(std::ostream& err, std::string_view program, const std::string& where, const Outcome& outcome);

CaseLinesRun run_case_lines(std::istream& in, std::ostream& out, std::ostream& err, std::string_view program,
                            const std::function<Outcome(const Case&)>& run, const OutcomeLine& line = outcome_line);

}  // namespace cuopr::refhost
