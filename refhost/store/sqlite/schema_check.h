// Whether a database holds the host's schema: every table of the schema with every column,
// as the schema text creates them. Other tables and extra columns do not count against it.
#pragma once

#include <string>
#include <vector>

#include "refhost/store/sqlite/database.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

// Each part of the schema that the database lacks, in the order of the schema.
std::vector<SchemaGap> missing_schema_parts(Database& db);

// True when the database holds no table, view, index or trigger at all.
bool has_no_schema_objects(Database& db);

}  // namespace cuopr::refhost
