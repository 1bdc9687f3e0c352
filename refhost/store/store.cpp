#include "refhost/store/store.h"

#include <algorithm>
#include <iterator>

#include "refhost/store/sqlite/sqlite_store.h"

namespace cuopr::refhost {

bool written_only_by_commits(std::string_view table) {
  return table == "RESULTS" ||
         std::find(std::begin(kRunRecordTables), std::end(kRunRecordTables), table) != std::end(kRunRecordTables);
}

std::unique_ptr<Store> open_store(const StoreAddress& address) { return std::make_unique<SqliteStore>(address); }

}  // namespace cuopr::refhost
