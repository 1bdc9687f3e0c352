// cuopr-host import: CSV files into tables of a store of the schema, on either engine, in one
// transaction (refhost/store/csv_import.h): one file into one table, or every TABLE.csv of a
// folder; into empty tables, or added to their rows, in place of them or by their key.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>

#include "refhost/commands/commands.h"
#include "refhost/commands/exit_status_of.h"
#include "refhost/commands/option_checks.h"
#include "refhost/store/csv_import.h"
#include "refhost/store/schema_tables.h"
#include "refhost/store/store.h"
#include "refhost/store/store_load.h"
#include "refhost/terminal/voice.h"

namespace cuopr::refhost {
namespace {

// The words of the command line, some still raw. The mode, the decimal comma and the ignored
// columns go straight into options; import() converts the key, the delimiter and the lock wait and
// adds them just before the load.
struct ImportCommand {
  std::string db;
  std::string table;
  std::string file;
  std::string folder;
  std::string upsert_key;
  // This and the lock wait below are the values used when the option is not given. The default_str
  // texts of the options only show them in the help, so a change must be made in both places.
  char delimiter = ',';
  std::uint64_t lock_wait = 10;
  ImportOptions options;
};

// Cuts at each comma and neither trims nor drops anything: "A,B" gives A and B, "A," gives A and
// an empty name, and an empty list gives one empty name.
std::vector<std::string> split_names(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

std::string rows_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

// Checks that the command names one source, completes the options, loads the files and then
// reports each table. Results go to standard output, refusals and waiting messages through say.
int import(ImportCommand& c) {
  speak_for("cuopr-host import");
  // Without a folder both the table and the file are needed; with one, neither may be named. The
  // two checks leave just those two forms.
  if (c.folder.empty() && (c.table.empty() || c.file.empty())) {
    say("name --table and the CSV file, or --folder");
    return kExitUsage;
  }
  if (!c.folder.empty() && (!c.table.empty() || !c.file.empty())) {
    say("--folder imports every TABLE.csv of the folder: name no --table or file with it");
    return kExitUsage;
  }
  // Skipped when no key was given, because splitting an empty text would yield one empty name
  // instead of no names.
  if (!c.upsert_key.empty()) c.options.upsert_key = split_names(c.upsert_key);
  c.options.delimiter = c.delimiter;
  c.options.lock_wait.limit = std::chrono::seconds(c.lock_wait);
  c.options.lock_wait.waiting = [](const std::string& what) { say(what); };
  // Declared outside the try so that the handler below can still name the file or folder.
  std::string what = c.folder.empty() ? c.file : c.folder;
  try {
    const std::vector<ImportFile> files =
        c.folder.empty() ? std::vector<ImportFile>{{c.table, c.file}} : folder_files(c.folder);
    // The whole import has returned before the loop prints its first line, so a load that throws
    // has not yet claimed any table as imported.
    for (const auto& t : import_csv_files(c.db, files, c.options)) {
      std::cout << "imported " << rows_text(t.rows_added) << " of " << t.path << " into " << t.table << " of "
                << shown_location(c.db);
      if (c.options.mode == ImportMode::replace) std::cout << ", in place of its " << rows_text(t.rows_removed);
      // With a key, the rows removed are those that the file's rows took the place of: 10 added
      // and 3 removed means 3 replaced and 7 new.
      if (c.options.mode == ImportMode::upsert)
        std::cout << " (" << t.rows_removed << " of them in place of the rows of their keys)";
      std::cout << '\n';
      if (!t.defaults_filled.empty()) {
        std::cout << "  " << t.table << ": filled with their defaults, the file holding no such column:";
        for (std::size_t i = 0; i < t.defaults_filled.size(); ++i)
          std::cout << (i == 0 ? " " : ", ") << t.defaults_filled[i];
        std::cout << '\n';
      }
      if (t.empty_lines > 0)
        std::cout << "  " << t.table << ": left out " << t.empty_lines
                  << (t.empty_lines == 1 ? " empty line" : " empty lines") << '\n';
    }
    return kExitOk;
  } catch (...) {
    // The failure is kept and thrown again inside, so that each type can have its own wording
    // while all of them share the one exit status at the end.
    const std::exception_ptr failure = std::current_exception();
    try {
      std::rethrow_exception(failure);
    } catch (const ImportRefused& e) {
      // Each fault gets its own line, and the summary with the name of the source follows them.
      for (const auto& fault : e.faults()) say("bad data: " + fault);
      say(std::string(e.what()) + " in " + what + "; nothing was imported");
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
  auto c = std::make_shared<ImportCommand>();
  CLI::App* cmd = app.add_subcommand(
      "import", "Load CSV files (each header naming the columns) into tables of the schema, in one transaction");
  cmd->add_option("--db", c->db, "A store of the schema: an SQLite file or a postgresql:// URI")->required();
  // The table, the file and the folder are all optional to the parser, since which of them are
  // needed depends on the others; import() decides.
  cmd->add_option("--table", c->table, "The table of the schema to load (MSP, LIB, ...)");
  cmd->add_option("file", c->file, "The CSV file");
  cmd->add_option("--folder", c->folder,
                  "Load every TABLE.csv of the folder (MSP.csv, LIB.csv, ...), in the order that the keys need");
  // The three mode options write to the same field, and each callback runs only when its option is
  // given. With none of them, the mode stays as ImportOptions starts it.
  auto* append = cmd->add_flag_callback(
      "--append", [c] { c->options.mode = ImportMode::append; },
      "Add the rows to those of the table; a key that the table holds is a fault");
  auto* replace = cmd->add_flag_callback(
      "--replace", [c] { c->options.mode = ImportMode::replace; }, "Replace the table's rows by the file's");
  auto* upsert = cmd->add_option_function<std::string>(
      "--upsert",
      [c](const std::string& key) {
        // The mode and the key are set together, so a key is never kept for another mode.
        c->options.mode = ImportMode::upsert;
        c->upsert_key = key;
      },
      "Replace the rows of the keys that the file holds and add the others; KEY names the table's key "
      "(EMPLEADO,N_PRESTAMO for MSP)");
  upsert->type_name("KEY");
  // Two exclusions here and one on the next line cover the three pairs, so at most one mode can be
  // given and the order of the options cannot matter.
  append->excludes(replace)->excludes(upsert);
  replace->excludes(upsert);
  // The tab goes by a word, since the character itself is awkward to type in a shell; the other
  // separators stand for themselves.
  add_choice(cmd, "--delimiter", c->delimiter, {{",", ','}, {";", ';'}, {"tab", '\t'}, {"|", '|'}},
             "What separates the fields: , ; tab |")
      ->default_str(",");
  cmd->add_flag("--decimal-comma", c->options.decimal_comma,
                "Amounts are written with a decimal comma and points between the thousands (1.234,56)");
  cmd->add_option_function<std::string>(
         "--ignore-columns", [c](const std::string& list) { c->options.ignore_columns = split_names(list); },
         "Columns of the files that the table has not, left out (a name, an employee's address)")
      ->type_name("A,B");
  // The upper bound of one day also keeps the number well within what a count of seconds can hold.
  cmd->add_option("--lock-wait", c->lock_wait,
                  "Seconds to wait for a lock that another connection holds on the database, at most")
      ->check(decimal_in(0, 86400))
      ->default_str("10");
  cmd->callback([c, &status] { status = import(*c); });
}

}  // namespace cuopr::refhost
