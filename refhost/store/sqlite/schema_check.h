// Whether a database holds the host's schema as the host reads it: every table of the schema
// with every column, each column declared with a type that keeps its values as they were
// written (the type of the schema, one of the same SQLite affinity, or none at all), and
// whether a table's key is kept unique. Other tables and extra columns do not count against it,
// nor do missing tables of the run records, which the first commit creates.
#pragma once

#include <string>
#include <vector>

#include "refhost/store/sqlite/database.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

// Each part of the schema that the database lacks or declares otherwise, in the order of the
// schema.
std::vector<SchemaGap> schema_gaps(Database& db);

// True when a UNIQUE or PRIMARY KEY constraint (or a unique index of all rows) of the table
// covers no column outside `key`, so that no two rows can have the same key.
bool declares_unique_key(Database& db, const std::string& table, const std::vector<std::string>& key);
bool declares_unique_key(sqlite3* db, const std::string& table, const std::vector<std::string>& key);

// True when the database holds no table, view, index or trigger at all.
bool has_no_schema_objects(Database& db);

}  // namespace cuopr::refhost
