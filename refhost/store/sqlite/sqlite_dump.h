// The rows of an SQLite database of the host's schema, read in one read transaction.
#pragma once

#include <memory>
#include <string>

#include "refhost/store/store_dump.h"

namespace cuopr::refhost {

std::unique_ptr<StoreDump> open_sqlite_dump(const std::string& path);

}  // namespace cuopr::refhost
