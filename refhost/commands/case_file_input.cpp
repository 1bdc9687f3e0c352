/*
 * Takes in a command's cases, whole or line by line, and turns what went wrong into an exit
 * status. The whole-file path fills two parallel vectors and stops at the first case it cannot
 * read, so a caller uses the result only after kExitOk. The line path runs cases as it reads them,
 * and sends its status through the final check of standard output.
 */
#include "refhost/commands/case_file_input.h"

#include <iostream>
#include <utility>

#include "refhost/cases/case_json.h"
#include "refhost/commands/exit_status.h"
#include "refhost/commands/input_text.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {

int read_case_file(const std::string& path, const std::string& program, CaseFileCases& out) {
  out.file = shown_message(path);
  std::string text;
  try {
    text = read_input_file(path);
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << '\n';
    return kExitUsage;
  }
  nlohmann::json json;
  try {
    json = case_json(text);
  } catch (const CaseError& e) {
    std::cerr << program << ": " << out.file << ": " << e.what() << '\n';
    return kExitBadInput;
  }
  out.many = json.is_array();
  const std::size_t count = out.many ? json.size() : 1;
  for (std::size_t i = 0; i < count; ++i) {
    try {
      // The element is moved out of json, which is not read again; the case is then parsed from
      // the stored document, so documents[i] and cases[i] belong together.
      out.documents.push_back(read_case_document(std::move(out.many ? json[i] : json)));
      out.cases.push_back(parse_case(out.documents.back().case_json));
    } catch (const CaseError& e) {
      std::cerr << program << ": " << out.where(i) << ": " << e.what() << '\n';
      return kExitBadInput;
    }
  }
  return kExitOk;
}

int written(int status, const std::string& program, const std::string& what) {
  // A failed write may show only when the buffer is flushed, so the stream is tested after that.
  std::cout.flush();
  if (std::cout) return status;
  std::cerr << program << ": cannot write " << what << " to standard output\n";
  return kExitFailed;
}

int run_standard_input_lines(const std::string& program, const std::string& what,
                             const std::function<Outcome(const Case&)>& run, const OutcomeLine& line) {
  DescriptorInput input_buffer(0);
  std::istream input(&input_buffer);
  const CaseLinesRun lines = run_case_lines(input, std::cout, std::cerr, program, run, line);
  // A read error outranks the lines' own result, which covers only the input that arrived.
  if (!input_buffer.error().empty()) {
    std::cerr << program << ": cannot read standard input: " << input_buffer.error() << '\n';
    return written(kExitUsage, program, what);
  }
  return written(!lines.all_read ? kExitBadInput : lines.any_refused ? kExitRefused : kExitOk, program, what);
}

}  // namespace cuopr::refhost
