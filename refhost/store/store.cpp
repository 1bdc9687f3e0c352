#include "refhost/store/store.h"

#include <algorithm>
#include <iterator>

#include "refhost/store/postgres/pg_load.h"
#include "refhost/store/postgres/pg_uri.h"
#include "refhost/store/postgres/postgres_store.h"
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

std::unique_ptr<Store> open_store(const StoreAddress& address) {
  if (is_server_uri(address.location)) return std::make_unique<PostgresStore>(address);
  return std::make_unique<SqliteStore>(address);
}

std::unique_ptr<StoreLoad> begin_load(const std::string& location, LoadTarget target, const LockWait& wait) {
  if (is_server_uri(location)) return begin_pg_load(location, target, wait);
  return begin_sqlite_load(location, target, wait);
}

bool written_only_by_commits(std::string_view table) {
  return table == "RESULTS" ||
         std::find(std::begin(kRunRecordTables), std::end(kRunRecordTables), table) != std::end(kRunRecordTables);
}

}  // namespace cuopr::refhost
