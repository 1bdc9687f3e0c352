// cuopr-host: the reference host of the CUOPR module.
#include <iostream>

#include "refhost/cli/commands.h"

int main(int argc, char** argv) {
  CLI::App app{
      "cuopr-host: the reference host of the CUOPR payroll deduction module.\n"
      "It places each loan's records, answers the module's host routines from an SQLite\n"
      "database and calls the module's export CUOPR@F."};
  app.require_subcommand(1);
  // The subcommands' callbacks write their exit status into this variable while app.parse runs, so
  // it is set up before they are added.
  int status = cuopr::refhost::kExitOk;
  cuopr::refhost::add_run_case_command(app, status);
  cuopr::refhost::add_liquidate_command(app, status);
  cuopr::refhost::add_init_command(app, status);
  cuopr::refhost::add_demo_command(app, status);
  cuopr::refhost::add_explain_commands(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A request for help arrives here as a ParseError with code 0 and stays a success; CLI11's
    // other codes become kExitUsage.
    const int code = app.exit(e);
    return code == 0 ? 0 : cuopr::refhost::kExitUsage;
  }
  return status;
}
