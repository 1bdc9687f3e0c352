// cuopr-host copy: moves a whole payroll between SQLite and PostgreSQL, into a store that holds
// none (refhost/store/store_copy.h).
#include <iostream>
#include <memory>

#include "refhost/commands/commands.h"
#include "refhost/commands/exit_status_of.h"
#include "refhost/store/store.h"
#include "refhost/store/store_copy.h"
#include "refhost/store/store_dump.h"
#include "refhost/store/store_load.h"
#include "refhost/terminal/voice.h"

namespace cuopr::refhost {
namespace {

struct CopyOptions {
  std::string from;
  std::string to;
};

// The figures are printed only once copy_payroll has returned, so a copy that fails leaves
// standard output empty.
int copy(const CopyOptions& o) {
  speak_for("cuopr-host copy");
  try {
    const CopyFigures figures = copy_payroll(o.from, o.to);
    // Repairs go to standard error, which keeps standard output to the one line of figures.
    for (const auto& repair : figures.repairs) std::cerr << "cuopr-host copy: " << repair << '\n';
    std::cout << "copied " << shown_location(o.from) << " to " << shown_location(o.to) << ":";
    // Rows of {MSP, 3} and {HOST_SETTINGS, 1} end the line as ": MSP 3 HOST_SETTINGS 1".
    for (const auto& [table, rows] : figures.rows) std::cout << ' ' << table << ' ' << rows;
    std::cout << '\n';
    return kExitOk;
  } catch (...) {
    // A refused load says already that nothing was loaded.
    const std::exception_ptr failure = std::current_exception();
    say(message_of(failure) + (is_failure<LoadRefused>(failure) ? "" : "; nothing was copied"));
    // LoadRefused comes out as kExitUsage, a StoreLocked as kExitLocked.
    return exit_status_of(failure);
  }
}

}  // namespace

void add_copy_command(CLI::App& app, int& status) {
  auto o = std::make_shared<CopyOptions>();
  CLI::App* cmd = app.add_subcommand("copy", "Copy a whole payroll between SQLite and PostgreSQL, value for value");
  cmd->add_option("--from", o->from, "The store to copy: an SQLite file or a postgresql:// URI")->required();
  cmd->add_option("--to", o->to, "A store that holds no payroll: a new SQLite file or a postgresql:// URI")->required();
  // The callback runs after this function has returned, so it shares ownership of the options;
  // status belongs to the caller and must live until parsing is over.
  cmd->callback([o, &status] { status = copy(*o); });
}

}  // namespace cuopr::refhost
