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

// Adds the command; `status` receives its exit status when it runs.
void add_run_case_command(CLI::App& app, int& status);

}  // namespace cuopr::refhost
