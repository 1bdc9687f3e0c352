// cuopr-host run-case: runs cases of the case format through the module's export and prints
// their outcomes as JSON, or with --check compares them with the outcomes their golden files
// expect.
#include <iostream>
#include <memory>

#include "refhost/cases/case_file.h"
#include "refhost/cases/case_lines.h"
#include "refhost/cases/golden_file.h"
#include "refhost/cases/run_case.h"
#include "refhost/commands/case_file_input.h"
#include "refhost/commands/commands.h"

namespace cuopr::refhost {
namespace {

constexpr const char* kProgram = "cuopr-host run-case";

struct RunCaseOptions {
  std::vector<std::string> files;
  bool jsonl = false;
  bool check = false;
  std::string module_path;
};

// Every case is read before any runs: a file with an unreadable case gives no outcome.
int run_file(const std::string& path, ModuleEntry entry) {
  CaseFileCases read;
  if (const int status = read_case_file(path, kProgram, read); status != kExitOk) return status;
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  bool refused = false;
  for (std::size_t i = 0; i < read.cases.size(); ++i) {
    const Outcome outcome = run_case(read.cases[i], entry);
    // A refused call is said; its outcome is written all the same, with "refused" set.
    refused |= said_refusal(std::cerr, kProgram, read.where(i), outcome);
    out.push_back(outcome_json(outcome));
  }
  std::cout << dump_json(read.many ? out : out[0], 2) << '\n';
  return written(refused ? kExitRefused : kExitOk, kProgram, "the outcomes");
}

// Runs the cases of golden files and prints where each outcome differs from the expected one.
// A refusal that the file expects is its outcome like any other. Every file is read first.
int check_files(const std::vector<std::string>& paths, ModuleEntry entry) {
  std::vector<CaseFileCases> read(paths.size());
  for (std::size_t f = 0; f < paths.size(); ++f) {
    if (const int status = read_case_file(paths[f], kProgram, read[f]); status != kExitOk) return status;
    for (std::size_t i = 0; i < read[f].documents.size(); ++i)
      if (!read[f].documents[i].expected) {
        std::cerr << "cuopr-host run-case: " << read[f].where(i)
                  << ": no expected outcome to check against (a golden file holds description, case, expected)\n";
        return kExitBadInput;
      }
  }
  std::size_t total = 0, differing = 0;
  for (const auto& file : read)
    for (std::size_t i = 0; i < file.cases.size(); ++i) {
      ++total;
      // Through text, as run-case prints it, so that what is compared is what a reader sees.
      const auto calculated =
          nlohmann::ordered_json::parse(dump_json(outcome_json(run_case(file.cases[i], entry)), -1));
      const auto differences = outcome_differences(*file.documents[i].expected, calculated);
      if (differences.empty()) continue;
      ++differing;
      const std::string& description = file.documents[i].description;
      std::cout << file.where(i) << ": the outcome differs from the expected one"
                << (description.empty() ? "" : " (" + description + ")") << '\n';
      for (const auto& d : differences) std::cout << "  " << difference_line(d) << '\n';
    }
  std::cout << total - differing << " of " << total << " cases give their expected outcome\n";
  return written(differing == 0 ? kExitOk : kExitDifferences, kProgram, "the outcomes");
}

}  // namespace

void add_run_case_command(CLI::App& app, int& status) {
  auto options = std::make_shared<RunCaseOptions>();
  CLI::App* cmd =
      app.add_subcommand("run-case", "Run cases (one call of CUOPR@F each) and print their outcomes as JSON");
  cmd->add_option("file", options->files,
                  "Case file: a case, a golden file (description, case, expected) or a JSON array of them; "
                  "- for standard input. Several files with --check");
  cmd->add_flag("--jsonl", options->jsonl, "Read one case per line on standard input, write one outcome per line");
  cmd->add_flag("--check", options->check,
                "Compare each outcome with the one its golden file expects and print the differences "
                "(exit status 11 when any differ)")
      ->excludes("--jsonl");
  cmd->add_option("--module", options->module_path, "The module's shared library (default: beside libcuoprhost.so)");
  cmd->callback([options, &status] {
    if (options->jsonl == !options->files.empty()) {
      std::cerr << "cuopr-host run-case: give either a case FILE or --jsonl\n";
      status = kExitUsage;
      return;
    }
    if (options->files.size() > 1 && !options->check) {
      std::cerr << "cuopr-host run-case: give one case FILE, or several with --check\n";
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
    if (options->check) {
      status = check_files(options->files, entry);
      return;
    }
    if (!options->jsonl) {
      status = run_file(options->files.front(), entry);
      return;
    }
    status = run_standard_input_lines(kProgram, "the outcomes", [entry](const Case& c) { return run_case(c, entry); });
  });
}

}  // namespace cuopr::refhost
