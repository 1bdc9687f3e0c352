// cuopr-host import: a CSV file into one empty table of a store of the schema, on either
// engine (refhost/store/csv_import.h).
#include <iostream>
#include <memory>

#include "refhost/commands/commands.h"
#include "refhost/commands/exit_status_of.h"
#include "refhost/store/csv_import.h"
#include "refhost/store/schema_tables.h"
#include "refhost/store/store.h"
#include "refhost/store/store_load.h"
#include "refhost/terminal/voice.h"

namespace cuopr::refhost {
namespace {

struct ImportOptions {
  std::string db;
  std::string table;
  std::string file;
};

int import(const ImportOptions& o) {
  speak_for("cuopr-host import");
  try {
    const std::size_t rows = import_csv(o.db, o.table, o.file);
    std::cout << "imported " << rows << " rows of " << o.file << " into " << schema_table(o.table).name << " of "
              << shown_location(o.db) << '\n';
    return kExitOk;
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    try {
      std::rethrow_exception(failure);
    } catch (const ImportRefused& e) {
      for (const auto& fault : e.faults()) say("bad data: " + fault);
      say(std::string(e.what()) + " in " + o.file + "; nothing was imported");
    } catch (const CellRefused& e) {
      say("bad data: " + std::string(e.what()) + "; nothing was imported");
    } catch (const LoadRefused& e) {
      say(e.what());  // the refusal says already that nothing was loaded
    } catch (...) {
      say(message_of(failure) + "; nothing was imported");
    }
    return exit_status_of(failure);
  }
}

}  // namespace

void add_import_command(CLI::App& app, int& status) {
  auto o = std::make_shared<ImportOptions>();
  CLI::App* cmd = app.add_subcommand("import", "Load a CSV file (its header naming the columns) into an empty table");
  cmd->add_option("--db", o->db, "A store of the schema: an SQLite file or a postgresql:// URI")->required();
  cmd->add_option("--table", o->table, "The table of the schema to load (MSP, LIB, ...)")->required();
  cmd->add_option("file", o->file, "The CSV file")->required();
  cmd->callback([o, &status] { status = import(*o); });
}

}  // namespace cuopr::refhost
