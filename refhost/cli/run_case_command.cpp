// cuopr-host run-case: runs cases of the case format through the module's export and prints
// their outcomes as JSON.
#include <iostream>
#include <memory>

#include "refhost/cases/case_file.h"
#include "refhost/cases/case_lines.h"
#include "refhost/cases/run_case.h"
#include "refhost/cli/commands.h"
#include "refhost/cli/input_text.h"

namespace cuopr::refhost {
namespace {

struct RunCaseOptions {
  std::string file;
  bool jsonl = false;
  std::string module_path;
};

// The outcomes went out whole, or the command says they did not.
int written(int status) {
  std::cout.flush();
  if (std::cout) return status;
  std::cerr << "cuopr-host run-case: cannot write the outcomes to standard output\n";
  return kExitFailed;
}

// A refused call is an error of the run, said with its message; its outcome is written all the
// same, with "refused" set. True when the call was refused.
bool report_refusal(const Outcome& outcome, const std::string& where) {
  if (outcome.refusal == CUOPR_REFUSAL_NONE) return false;
  std::cerr << "cuopr-host run-case: " << where << ": the module refused the call (refusal " << outcome.refusal
            << "): " << cuopr_host_refusal_message(outcome.refusal) << '\n';
  return true;
}

int run_file(const RunCaseOptions& options, ModuleEntry entry) {
  const std::string file = shown_message(options.file);
  std::string text;
  try {
    text = read_input_file(options.file);
  } catch (const std::exception& e) {
    std::cerr << "cuopr-host run-case: " << e.what() << '\n';
    return kExitUsage;
  }
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {  // a number beyond a double too
    std::cerr << "cuopr-host run-case: " << file << ": not JSON: " << shown_message(e.what()) << '\n';
    return kExitBadInput;
  }

  // Every case is read before any runs: a file with an unreadable case gives no outcome.
  std::vector<Case> cases;
  const bool many = json.is_array();
  const std::size_t count = many ? json.size() : 1;
  for (std::size_t i = 0; i < count; ++i) {
    try {
      cases.push_back(parse_case(many ? json[i] : json));
    } catch (const CaseError& e) {
      std::cerr << "cuopr-host run-case: " << file << (many ? ": case " + std::to_string(i + 1) : "") << ": "
                << e.what() << '\n';
      return kExitBadInput;
    }
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  bool refused = false;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Outcome outcome = run_case(cases[i], entry);
    refused |= report_refusal(outcome, file + (many ? ": case " + std::to_string(i + 1) : ""));
    out.push_back(outcome_json(outcome));
  }
  std::cout << dump_json(many ? out : out[0], 2) << '\n';
  return written(refused ? kExitRefused : kExitOk);
}

}  // namespace

void add_run_case_command(CLI::App& app, int& status) {
  auto options = std::make_shared<RunCaseOptions>();
  CLI::App* cmd =
      app.add_subcommand("run-case", "Run cases (one call of CUOPR@F each) and print their outcomes as JSON");
  cmd->add_option("file", options->file, "Case file: one case or a JSON array of cases; - for standard input");
  cmd->add_flag("--jsonl", options->jsonl, "Read one case per line on standard input, write one outcome per line");
  cmd->add_option("--module", options->module_path, "The module's shared library (default: beside libcuoprhost.so)");
  cmd->callback([options, &status] {
    if (options->jsonl == !options->file.empty()) {
      std::cerr << "cuopr-host run-case: give either a case FILE or --jsonl\n";
      status = kExitUsage;
      return;
    }
    ModuleEntry entry = nullptr;
    try {
      entry = load_module(options->module_path.empty() ? default_module_path() : options->module_path);
    } catch (const std::exception& e) {
      std::cerr << "cuopr-host run-case: " << e.what() << '\n';
      status = kExitModule;
      return;
    }
    if (!options->jsonl) {
      status = run_file(*options, entry);
      return;
    }
    DescriptorInput input_buffer(0);
    std::istream input(&input_buffer);
    const CaseLinesRun run = run_case_lines(input, std::cout, std::cerr, "cuopr-host run-case",
                                            [entry](const Case& c) { return run_case(c, entry); });
    if (!input_buffer.error().empty()) {
      std::cerr << "cuopr-host run-case: cannot read standard input: " << input_buffer.error() << '\n';
      status = written(kExitUsage);
      return;
    }
    status = written(!run.all_read ? kExitBadInput : run.any_refused ? kExitRefused : kExitOk);
  });
}

}  // namespace cuopr::refhost
