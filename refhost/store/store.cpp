/*
 * Decides from the form of a location whether it means a PostgreSQL server or an SQLite file, and
 * sends the work to the matching engine. The test is is_server_uri, on which the functions that
 * take a location rely, so they agree on the engine. Two further functions classify tables and
 * columns by name, independent of any location.
 */
#include "refhost/store/store.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "refhost/store/postgres/pg_load.h"
#include "refhost/store/postgres/pg_uri.h"
#include "refhost/store/postgres/postgres_store.h"
#include "refhost/store/sqlite/database_files.h"
#include "refhost/store/sqlite/sqlite_load.h"
#include "refhost/store/sqlite/sqlite_store.h"
#include "refhost/store/store_load.h"

namespace cuopr::refhost {

bool is_server_uri(std::string_view location) {
  return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

// A URI as masked_uri shows it: no part that may hold a password, well formed or not.
std::string shown_location(std::string_view location) {
  if (!is_server_uri(location)) return std::string(location);
  return masked_uri(location);
}

// For a file, the SqliteStore constructor already opens and reads it, so its failures come out of
// this call.
std::unique_ptr<Store> open_store(const StoreAddress& address) {
  if (is_server_uri(address.location)) return std::make_unique<PostgresStore>(address);
  return std::make_unique<SqliteStore>(address);
}

std::unique_ptr<StoreLoad> begin_load(const std::string& location, LoadTarget target, const LockWait& wait) {
  if (is_server_uri(location)) return begin_pg_load(location, target, wait);
  return begin_sqlite_load(location, target, wait);
}

// A server URI counts as present without a connection being tried. For a file, F_OK tests
// existence, not permission, and a link whose target is gone counts as absent.
bool location_is_there(const std::string& location) {
  return is_server_uri(location) || access(location.c_str(), F_OK) == 0;
}

// Endings to append to the location as given; the empty one stands for the database file itself.
std::vector<std::string> location_file_endings(std::string_view location) {
  if (is_server_uri(location)) return {};
  return {"", "-journal", "-wal", "-shm"};
}

// Unlike the endings above, these are full paths from database_files, which for a link lie beside
// its target. The database file itself is not among them.
std::vector<std::string> location_engine_files(const std::string& location) {
  if (is_server_uri(location)) return {};
  const DatabaseFiles files = database_files(location);
  return {files.journal, files.wal, files.shm};
}

VerifyWords verify_words(std::string_view location) {
  if (is_server_uri(location)) return {"amcheck's check of its indexes", "an index or its table is damaged"};
  return {"SQLite's integrity check", "its file is damaged"};
}

// An empty column asks about the table as a whole. A named column is true only if it was added to
// a table that already existed: HOST_SETTINGS alone gives true, HOST_SETTINGS with NOMBRE gives
// false.
bool added_by_later_hosts(std::string_view table, std::string_view column) {
  if (column.empty())
    return table == "HOST_SETTINGS" || table == "CONCEPTS" ||
           std::find(std::begin(kRunRecordTables), std::end(kRunRecordTables), table) != std::end(kRunRecordTables);
  return (table == "RESULTS" && column == "Payable") || (table == "LIQUIDATION_RUNS" && column == "Decimals") ||
         (table == "LIQUIDATION_TOTALS" && column == "Payable");
}

bool written_only_by_commits(std::string_view table) {
  return table == "RESULTS" ||
         std::find(std::begin(kRunRecordTables), std::end(kRunRecordTables), table) != std::end(kRunRecordTables);
}

}  // namespace cuopr::refhost
