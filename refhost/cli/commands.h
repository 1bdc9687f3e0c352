// The subcommands of cuopr-host. Each adds itself to the program's command line and runs
// when chosen; its result is the program's exit status.
#pragma once

#include <CLI/CLI.hpp>

namespace cuopr::refhost {

// Exit statuses shared by the commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;   // a case or a row that cannot be read
inline constexpr int kExitUsage = 2;      // a wrong command line, a missing file
inline constexpr int kExitModule = 3;     // the module cannot be loaded
inline constexpr int kExitEnded = 4;      // the user ended the program at a stop prompt
inline constexpr int kExitFailed = 5;     // an output, the database or a worker failed during the run

// Adds the command; `status` receives its exit status when it runs.
void add_run_case_command(CLI::App& app, int& status);
void add_liquidate_command(CLI::App& app, int& status);
void add_init_command(CLI::App& app, int& status);
void add_demo_command(CLI::App& app, int& status);

}  // namespace cuopr::refhost
