// Whether a PostgreSQL database holds the host's schema where the search path finds it: every
// table of the schema with every column, each of the type that keeps its values and of a
// collation that compares texts byte for byte. Other tables and extra columns do not count.
#pragma once

#include <vector>

#include "refhost/store/postgres/pg_connection.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

// Each part of the schema that the database lacks or declares otherwise, in the order of the
// schema.
std::vector<SchemaGap> pg_schema_gaps(PgConnection& c);

// The tables of the schema that the search path finds, by their names in the schema.
std::vector<std::string> pg_tables_present(PgConnection& c);

// Whether the search path finds a relation of the schema's name of a table.
bool pg_table_exists(PgConnection& c, const std::string& table);

}  // namespace cuopr::refhost
