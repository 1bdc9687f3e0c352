// The subcommands of cuopr-host. Each adds itself to the program's command line and runs
// when chosen; its result is the program's exit status.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "refhost/commands/exit_status.h"

namespace cuopr::refhost {

// Adds the command; `status` receives its exit status when it runs.
void add_run_case_command(CLI::App& app, int& status);
void add_liquidate_command(CLI::App& app, int& status);
void add_init_command(CLI::App& app, int& status);
void add_demo_command(CLI::App& app, int& status);
void add_copy_command(CLI::App& app, int& status);
void add_import_command(CLI::App& app, int& status);
// explain and explain-case.
void add_explain_commands(CLI::App& app, int& status);
void add_report_command(CLI::App& app, int& status);
void add_statement_command(CLI::App& app, int& status);
void add_export_command(CLI::App& app, int& status);
void add_period_close_commands(CLI::App& app, int& status);

// cuopr-host --version [--module PATH], given the arguments after --version; the exit status.
int run_version_command(const std::vector<std::string>& args);

}  // namespace cuopr::refhost
