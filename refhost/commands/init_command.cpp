// cuopr-host init: creates an empty database of the host's schema, for an integrator to load
// real data into (docs/schema.md says what each column fills): a new SQLite file, or the
// schema's tables in a PostgreSQL database. A file or database that holds anything else of
// the schema's names is never touched.
#include <iostream>
#include <memory>

#include "refhost/commands/commands.h"
#include "refhost/commands/exit_status_of.h"
#include "refhost/store/store_init.h"
#include "refhost/terminal/voice.h"

namespace cuopr::refhost {
namespace {

int init_database(const std::string& location) {
  speak_for("cuopr-host init");
  try {
    const StoreInit done = init_store(location);
    for (const auto& note : done.notes) say("note: " + note);
    if (done.refused) {
      say(done.message);
      return kExitUsage;
    }
    std::cout << done.message << '\n';
    return kExitOk;
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    say(message_of(failure));
    return exit_status_of(failure);
  }
}

}  // namespace

void add_init_command(CLI::App& app, int& status) {
  auto path = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand("init", "Create an empty database of the host's schema");
  cmd->add_option("--db", *path, "The database file to create, or a postgresql:// URI")->required();
  cmd->callback([path, &status] { status = init_database(*path); });
}

}  // namespace cuopr::refhost
