// Loads into an SQLite file: a new one is built under a temporary name beside its place and
// put there only at the commit, if the place is still free; an existing one is loaded in one
// transaction.
#pragma once

#include <memory>
#include <string>

#include "refhost/store/store_load.h"

namespace cuopr::refhost {

std::unique_ptr<StoreLoad> begin_sqlite_load(const std::string& path, LoadTarget target, const LockWait& wait = {});

}  // namespace cuopr::refhost
