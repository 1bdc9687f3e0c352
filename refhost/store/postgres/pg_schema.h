// The host's schema on PostgreSQL (refhost/store/schema_tables.h), each column of the type
// that keeps its values as they were written: texts as text of the collation C (so that they
// compare and sort as their bytes, whatever the database's collation), amounts as double
// precision (every REAL bit for bit, -0.0 included), dates as date, whole numbers as integer
// and the run records' counts as bigint.
// Names are written unquoted, so that the server folds them to lower case and the module's
// statement (Select * from LIB ...) finds them.
#pragma once

#include <string>
#include <vector>

#include "refhost/store/schema_tables.h"

namespace cuopr::refhost {

// "double precision": the type as the server's format_type() writes it.
const char* pg_type_name(ColumnKind kind);

// CREATE TABLE and CREATE INDEX of one table.
std::string pg_table_sql(const SchemaTable& table, bool if_not_exists = false);

// The name as the server keeps an unquoted identifier: lower case.
std::string pg_folded(const std::string& name);

// The literal of a text array of the names, folded: '{tnm,cpr,...}'.
std::string pg_folded_names(const std::vector<std::string>& names);

}  // namespace cuopr::refhost
