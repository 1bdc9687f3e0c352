// The tables of the host's schema as data: each column with the kind of value it holds, each
// table with its key. The PostgreSQL schema is made from it; the SQLite schema is its own text
// (refhost/store/sqlite/schema.sql.h), and a test holds the two to the same tables and
// columns. Copies and imports type their values by it.
#pragma once

#include <string>
#include <vector>

namespace cuopr::refhost {

// A whole number is a LONG (32 bits, a record field); a count is a 64-bit whole number of the
// run records (a run's number, a file's size, loans and rows).
enum class ColumnKind { text, amount, date, whole, count };

struct SchemaColumn {
  const char* name;
  ColumnKind kind;
  bool not_null;
  const char* default_value;  // nullptr: none
};

struct SchemaTable {
  const char* name;
  std::vector<SchemaColumn> columns;
  std::vector<const char*> key;  // the primary key; empty: none
  const char* index = nullptr;   // an index of its own: "MSP_LOAN ON MSP (EMPLEADO, N_PRESTAMO)"
};

// The tables in the order of the schema: the payroll, RESULTS, then the run records, which a
// store may lack until its first commit creates them.
const std::vector<SchemaTable>& schema_tables();
// Throws std::invalid_argument for a name that is no table of the schema (ASCII case ignored).
const SchemaTable& schema_table(const std::string& name);
// The column's index in the table, or -1 (ASCII case ignored).
int column_index(const SchemaTable& table, const std::string& name);

}  // namespace cuopr::refhost
