/*
 * Creates the host's schema and its first settings rows, choosing by location: a server URI goes
 * to the PostgreSQL code, anything else is handled here as an SQLite file. A file with content is
 * examined before any schema is written to it, and ends in a refusal, a report that nothing
 * changed, or creation. Exceptions during that examination become refusals; those during creation
 * reach the caller.
 */
#include "refhost/store/store_init.h"

#include <sys/stat.h>

#include "refhost/store/postgres/pg_init.h"
#include "refhost/store/sqlite/database.h"
#include "refhost/store/sqlite/schema_check.h"
#include "refhost/store/sqlite/store_opening.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {
namespace {

StoreInit refused(std::string message, std::vector<std::string> notes = {}) {
  return {.refused = true, .message = std::move(message), .notes = std::move(notes)};
}

StoreInit init_server_database(const std::string& uri, const SettingsRows& settings) {
  const PgInit done = pg_init_schema(uri, settings);
  return {.refused = done.outcome == PgInit::Outcome::refused, .message = done.message, .notes = done.notes};
}

StoreInit init_database_file(const std::string& path, const SettingsRows& settings) {
  struct stat info {};
  const bool exists = stat(path.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) return refused(path + " is not a regular file; it is left as it is");
  std::vector<std::string> repairs;
  // An empty file skips the examination and is filled like one that is not there.
  if (exists && info.st_size > 0) {
    // Looked at read-only first: a file that is not ours must stay exactly as it is.
    std::vector<SchemaGap> missing;
    bool empty_database = false;
    try {
      repairs = roll_back_cut_off_commit(path, {});
      Database db(path, false, true);
      empty_database = has_no_schema_objects(db);
      missing = schema_gaps(db);
    } catch (const std::exception& e) {
      return refused(path + " is not empty and cannot be read as a database (" + e.what() + "); it is left as it is",
                     repairs);
    }
    // Tested before emptiness: a complete schema ends here as a success, so a second call adds no
    // settings rows.
    if (missing.empty())
      return {
          .refused = false, .message = path + " already holds the host's schema; nothing changed", .notes = repairs};
    // A database file can have a size and still hold no schema objects; only such a one goes on to
    // creation.
    if (!empty_database)
      return refused(path + " is not empty and is not a database of the host's schema (" + missing.front().text() +
                         (missing.size() > 1 ? "; and more" : "") + "); it is left as it is",
                     repairs);
  }
  Database db(path, true);
  db.exec("BEGIN");
  create_schema(db);
  Statement add(db.handle(), "INSERT INTO HOST_SETTINGS (NOMBRE, VALOR) VALUES (?1, ?2)");
  for (const auto& [name, value] : settings) {
    // SQLite takes new bindings only on a statement that was reset after its last step.
    add.reset();
    add.bind(1, std::string_view(name)).bind(2, std::string_view(value));
    add.step();
  }
  db.exec("COMMIT");
  return {.refused = false, .message = "created the host's schema in " + path, .notes = repairs};
}

}  // namespace

StoreInit init_store(const std::string& location, const SettingsRows& settings) {
  return is_server_uri(location) ? init_server_database(location, settings) : init_database_file(location, settings);
}

}  // namespace cuopr::refhost
