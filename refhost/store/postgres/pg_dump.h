// The rows of a PostgreSQL database of the host's schema, read in one read-only REPEATABLE
// READ transaction through a cursor a table.
#pragma once

#include <memory>
#include <string>

#include "refhost/store/store_dump.h"

namespace cuopr::refhost {

std::unique_ptr<StoreDump> open_pg_dump(const std::string& uri);

}  // namespace cuopr::refhost
