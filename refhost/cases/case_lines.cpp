/*
 * Turns a stream of cases into a stream of outcome lines: each line goes through JSON reading,
 * golden-file unwrapping and case parsing, then to the caller's run function and its line maker. A
 * CaseError becomes an error line and the loop goes on, while an exception of another kind leaves
 * the loop.
 */
#include "refhost/cases/case_lines.h"

#include <istream>
#include <ostream>
#include <string>

#include "refhost/cases/case_json.h"
#include "refhost/cases/golden_file.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {

std::string outcome_line(const Case&, Outcome& outcome) { return dump_json(outcome_json(outcome), -1); }

bool said_refusal(std::ostream& err, std::string_view program, const std::string& where, const Outcome& outcome) {
  if (outcome.refusal == CUOPR_REFUSAL_NONE) return false;
  err << program << ": " << where << ": the module refused the call (refusal " << outcome.refusal
      << "): " << cuopr_host_refusal_message(outcome.refusal) << '\n';
  return true;
}

CaseLinesRun run_case_lines(std::istream& in, std::ostream& out, std::ostream& err, std::string_view program,
                            const std::function<Outcome(const Case&)>& run, const OutcomeLine& line_of) {
  CaseLinesRun result;
  std::string line;
  for (long number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::string error;
    try {
      // Any fault of the parser (a number beyond a double among them) is the line's.
      const nlohmann::json json = case_json(line);
      const Case c = parse_case(read_case_document(json).case_json);
      Outcome outcome = run(c);
      // A refused call still gets its outcome line below.
      if (said_refusal(err, program, "line " + std::to_string(number), outcome)) result.any_refused = true;
      out << line_of(c, outcome) << '\n';
      continue;
    } catch (const CaseError& e) {
      error = "line " + std::to_string(number) + ": " + e.what();
    }
    err << program << ": " << error << '\n';
    out << dump_json({{"error", error}}, -1) << '\n';
    result.all_read = false;
  }
  out.flush();
  return result;
}

}  // namespace cuopr::refhost
