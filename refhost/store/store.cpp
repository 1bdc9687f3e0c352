#include "refhost/store/store.h"

#include "refhost/store/sqlite/sqlite_store.h"

namespace cuopr::refhost {

std::unique_ptr<Store> open_store(const StoreAddress& address) { return std::make_unique<SqliteStore>(address); }

}  // namespace cuopr::refhost
