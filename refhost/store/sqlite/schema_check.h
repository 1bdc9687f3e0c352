// Whether a database holds the host's schema: every table of the schema with every column,
// as the schema text creates them. Other tables and extra columns do not count against it.
#pragma once

#include <string>
#include <vector>

#include "refhost/store/sqlite/sqlite_store.h"

namespace cuopr::refhost {

// "table LIB" or "column MSP.Per_I" for each part of the schema that the database lacks.
std::vector<std::string> missing_schema_parts(Database& db);

// True when the database holds no table, view, index or trigger at all.
bool has_no_schema_objects(Database& db);

}  // namespace cuopr::refhost
