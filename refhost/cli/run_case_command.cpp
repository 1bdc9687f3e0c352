// cuopr-host run-case: runs cases of the case format through the module's export and prints
// their outcomes as JSON.
#include <iostream>
#include <memory>

#include "refhost/cases/case_file.h"
#include "refhost/cases/case_lines.h"
#include "refhost/cases/run_case.h"
#include "refhost/cli/case_file_input.h"
#include "refhost/cli/commands.h"

namespace cuopr::refhost {
namespace {

struct RunCaseOptions {
  std::string file;
  bool jsonl = false;
  std::string module_path;
};

// A refused call is an error of the run, said with its message; its outcome is written all the
// same, with "refused" set. True when the call was refused.
bool report_refusal(const Outcome& outcome, const std::string& where) {
  if (outcome.refusal == CUOPR_REFUSAL_NONE) return false;
  std::cerr << "cuopr-host run-case: " << where << ": the module refused the call (refusal " << outcome.refusal
            << "): " << cuopr_host_refusal_message(outcome.refusal) << '\n';
  return true;
}

int run_file(const RunCaseOptions& options, ModuleEntry entry) {
  const CaseFileInput input = read_case_file(options.file, "cuopr-host run-case");
  if (input.status != kExitOk) return input.status;
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  bool refused = false;
  for (std::size_t i = 0; i < input.cases.size(); ++i) {
    const Outcome outcome = run_case(input.cases[i], entry);
    refused |= report_refusal(outcome, case_place(shown_message(options.file), input, i));
    out.push_back(outcome_json(outcome));
  }
  std::cout << dump_json(input.many ? out : out[0], 2) << '\n';
  return written(refused ? kExitRefused : kExitOk, "cuopr-host run-case", "the outcomes");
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
    status = run_standard_input_lines("cuopr-host run-case", "the outcomes",
                                      [entry](const Case& c) { return run_case(c, entry); });
  });
}

}  // namespace cuopr::refhost
