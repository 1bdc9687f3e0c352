#include "refhost/store/store.h"

#include <algorithm>
#include <iterator>

#include "refhost/store/postgres/pg_load.h"
#include "refhost/store/postgres/postgres_store.h"
#include "refhost/store/sqlite/sqlite_load.h"
#include "refhost/store/sqlite/sqlite_store.h"
#include "refhost/store/store_load.h"

namespace cuopr::refhost {

bool is_server_uri(std::string_view location) {
  return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

// The user information ends at the first '@' before the first '/', as libpq reads it; the
// password is what follows its first ':'. A parameter whose name ends in "password"
// (password=, sslpassword=) is a secret as well.
std::string shown_location(std::string_view location) {
  if (!is_server_uri(location)) return std::string(location);
  const std::size_t start = location.find("://") + 3;
  std::string shown(location.substr(0, start));
  std::size_t at = start;
  const std::size_t path = location.find('/', start);
  const std::size_t user_end = location.find('@', start);
  if (user_end != std::string_view::npos && (path == std::string_view::npos || user_end < path)) {
    const std::string_view user_info = location.substr(start, user_end - start);
    const std::size_t colon = user_info.find(':');
    shown +=
        colon == std::string_view::npos ? std::string(user_info) : std::string(user_info.substr(0, colon)) + ":***";
    shown += '@';
    at = user_end + 1;
  }
  const std::size_t query = location.find('?', at);
  shown += location.substr(at, query == std::string_view::npos ? std::string_view::npos : query - at);
  if (query == std::string_view::npos) return shown;
  shown += '?';
  std::string_view rest = location.substr(query + 1);
  for (bool first = true; !rest.empty() || first; first = false) {
    const std::size_t amp = rest.find('&');
    const std::string_view parameter = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    const std::size_t equals = parameter.find('=');
    const std::string_view name = parameter.substr(0, equals);
    if (!first) shown += '&';
    shown += equals != std::string_view::npos && name.ends_with("password") ? std::string(name) + "=***"
                                                                            : std::string(parameter);
    if (amp == std::string_view::npos) break;
  }
  return shown;
}

std::unique_ptr<Store> open_store(const StoreAddress& address) {
  if (is_server_uri(address.location)) return std::make_unique<PostgresStore>(address);
  return std::make_unique<SqliteStore>(address);
}

std::unique_ptr<StoreLoad> begin_load(const std::string& location, LoadTarget target) {
  if (is_server_uri(location)) return begin_pg_load(location, target);
  return begin_sqlite_load(location, target);
}

bool added_by_later_hosts(std::string_view table, std::string_view column) {
  if (column.empty())
    return table == "HOST_SETTINGS" ||
           std::find(std::begin(kRunRecordTables), std::end(kRunRecordTables), table) != std::end(kRunRecordTables);
  return (table == "RESULTS" && column == "Payable") || (table == "LIQUIDATION_RUNS" && column == "Decimals") ||
         (table == "LIQUIDATION_TOTALS" && column == "Payable");
}

bool written_only_by_commits(std::string_view table) {
  return table == "RESULTS" ||
         std::find(std::begin(kRunRecordTables), std::end(kRunRecordTables), table) != std::end(kRunRecordTables);
}

}  // namespace cuopr::refhost
