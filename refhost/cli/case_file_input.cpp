/*
 * Reads a command's cases from a file or standard input and settles its exit status. The file
 * route parses the whole text first, then each case, and hands back either all of them or none
 * with a status; the line route passes standard input through run_case_lines as it comes. Both
 * name the program in what they say on standard error.
 */
#include "refhost/cli/case_file_input.h"

#include <iostream>

#include "refhost/cli/input_text.h"
#include "refhost/exit_status.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {

CaseFileInput read_case_file(const std::string& file, const std::string& program) {
  CaseFileInput input;
  const std::string shown = shown_message(file);
  std::string text;
  try {
    text = read_input_file(file);
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << '\n';
    input.status = kExitUsage;
    return input;
  }
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {  // a number beyond a double too
    std::cerr << program << ": " << shown << ": not JSON: " << shown_message(e.what()) << '\n';
    input.status = kExitBadInput;
    return input;
  }
  input.many = json.is_array();
  // An array of one is still named "case 1"; an empty array gives no cases and leaves the status
  // at 0.
  const std::size_t count = input.many ? json.size() : 1;
  for (std::size_t i = 0; i < count; ++i) {
    try {
      input.cases.push_back(parse_case(input.many ? json[i] : json));
    } catch (const CaseError& e) {
      std::cerr << program << ": " << case_place(shown, input, i) << ": " << e.what() << '\n';
      input.cases.clear();
      input.status = kExitBadInput;
      return input;
    }
  }
  return input;
}

std::string case_place(const std::string& file, const CaseFileInput& input, std::size_t index) {
  return input.many ? file + ": case " + std::to_string(index + 1) : file;
}

int written(int status, const std::string& program, const std::string& what) {
  // Buffered output may fail only when flushed, so the stream is tested afterwards; a failed write
  // outweighs the status passed in.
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
  // The loop over lines stops alike at the end of input and at a read error, so the buffer is
  // asked which it was.
  if (!input_buffer.error().empty()) {
    std::cerr << program << ": cannot read standard input: " << input_buffer.error() << '\n';
    return written(kExitUsage, program, what);
  }
  return written(!lines.all_read ? kExitBadInput : lines.any_refused ? kExitRefused : kExitOk, program, what);
}

}  // namespace cuopr::refhost
