// cuopr-host: the reference host of the CUOPR module.
#include <csignal>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "refhost/commands/commands.h"
#include "refhost/text/shown_text.h"

namespace {

std::vector<std::string> command_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(sub->get_name());
  return names;
}

std::string listed(const std::vector<std::string>& names) {
  std::string list;
  for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  using cuopr::refhost::kExitUsage;
  // A reader that has gone is a write that fails, never a signal: each output checks its writes
  // and fails the run before its commit; a standard error that has gone after a commit (where
  // only the summary and messages go) changes no status.
  if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
    std::cerr << "cuopr-host: cannot ignore SIGPIPE\n";
    return cuopr::refhost::kExitFailed;
  }
  CLI::App app{
      "cuopr-host: the reference host of the CUOPR payroll deduction module.\n"
      "It places each loan's records, answers the module's host routines from an SQLite\n"
      "file or a PostgreSQL database and calls the module's export CUOPR@F.",
      "cuopr-host"};
  app.require_subcommand(1);
  int status = cuopr::refhost::kExitOk;
  cuopr::refhost::add_run_case_command(app, status);
  cuopr::refhost::add_liquidate_command(app, status);
  cuopr::refhost::add_init_command(app, status);
  cuopr::refhost::add_demo_command(app, status);
  cuopr::refhost::add_copy_command(app, status);
  cuopr::refhost::add_import_command(app, status);
  cuopr::refhost::add_explain_commands(app, status);
  cuopr::refhost::add_report_command(app, status);
  cuopr::refhost::add_statement_command(app, status);
  cuopr::refhost::add_export_command(app, status);
  cuopr::refhost::add_period_close_commands(app, status);
  // Listed with the others; "help COMMAND" is taken apart below, before parsing.
  app.add_subcommand("help", "Show the help of cuopr-host, or of a command: help COMMAND");
  // CLI11's messages repeat what was given: shown cut, and with its odd bytes spelt out.
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return "cuopr-host: " + cuopr::refhost::shown_message(e.what()) + "\nRun with --help for more information.\n";
  });

  bool version = false;  // taken before the command line is parsed
  app.add_flag("--version", version,
               "Print the versions of cuopr-host, of the host table that it speaks and of the module file "
               "(--version --module PATH for another than the default), and exit");

  std::vector<std::string> args(argv, argv + argc);
  if (args.size() > 1 && args[1] == "--version")
    return cuopr::refhost::run_version_command({args.begin() + 2, args.end()});
  // "cuopr-host help [COMMAND]" is "cuopr-host [COMMAND] --help".
  if (args.size() > 1 && args[1] == "help") {
    args.erase(args.begin() + 1);
    args.push_back("--help");
  }
  // A first word that is no command is named, rather than taken for a missing command.
  const auto names = command_names(app);
  if (args.size() == 1) {
    std::cerr << "cuopr-host: a command is required; the commands are " << listed(names)
              << "\nRun with --help for more information.\n";
    return kExitUsage;
  }
  if (args.size() > 1 && !args[1].empty() && args[1][0] != '-' &&
      std::find(names.begin(), names.end(), args[1]) == names.end()) {
    std::cerr << "cuopr-host: no command " << cuopr::refhost::quoted_text(args[1]) << "; the commands are "
              << listed(names) << "\nRun with --help for more information.\n";
    return kExitUsage;
  }
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);  // CLI11 takes them last first
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  } catch (const std::exception& e) {
    // What a command let through: a failure, said, rather than an abort.
    std::cerr << "cuopr-host: " << cuopr::refhost::shown_message(e.what()) << "; the command failed\n";
    return cuopr::refhost::kExitFailed;
  }
  return status;
}
