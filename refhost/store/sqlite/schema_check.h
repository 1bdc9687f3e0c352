// Whether a database holds the host's schema as the host reads it: every table of the schema
// with every column, each column declared with a type that keeps its values as they were
// written (the type of the schema, one of the same SQLite affinity, or none at all), and
// whether a table's key is kept unique. Other tables and extra columns do not count against it.
#pragma once

#include <string>
#include <vector>

#include "refhost/store/sqlite/sqlite_store.h"

namespace cuopr::refhost {

struct SchemaFault {
  std::string table;           // the schema's table at fault
  bool table_missing = false;  // no table of that name at all (a view of that name is a fault of its own)
  std::string text;            // "it lacks column MSP.Per_I", "column MSP.Valor is declared 'TEXT': ..."
};

std::vector<SchemaFault> schema_faults(Database& db);

// True when a UNIQUE or PRIMARY KEY constraint (or a unique index of all rows) of the table
// covers no column outside `key`, so that no two rows can have the same key.
bool declares_unique_key(Database& db, const std::string& table, const std::vector<std::string>& key);

// True when the database holds no table, view, index or trigger at all.
bool has_no_schema_objects(Database& db);

}  // namespace cuopr::refhost
