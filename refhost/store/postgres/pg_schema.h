// The host's schema on PostgreSQL: the tables and columns of the SQLite schema
// (refhost/store/sqlite/schema.sql.h), each column of the type that keeps its values as they
// were written: texts as text (of the collation C, so that they compare and sort as their
// bytes), amounts as double precision (every REAL bit for bit, -0.0 included), dates as date,
// whole numbers as integer. Names are written unquoted, so the server folds them to lower
// case, and the module's statement (Select * from LIB ...) finds them.
#pragma once

#include <string>
#include <vector>

namespace cuopr::refhost {

enum class PgType { text, amount, date, whole };

struct PgColumnSpec {
  const char* name;  // as the SQLite schema spells it
  PgType type;
  const char* rest;  // NOT NULL, DEFAULT
};

struct PgTableSpec {
  const char* name;
  std::vector<PgColumnSpec> columns;
  std::vector<const char*> key;  // the primary key; empty: none
  const char* index = nullptr;   // an index of its own: "MSP_LOAN (EMPLEADO, N_PRESTAMO)"
};

// The tables in the order of the SQLite schema.
const std::vector<PgTableSpec>& pg_schema();
const PgTableSpec& pg_table(const std::string& name);

// "double precision": the type as the server's format_type() writes it.
const char* pg_type_name(PgType type);

// CREATE TABLE and CREATE INDEX of one table.
std::string pg_table_sql(const PgTableSpec& table);

// The name as the server keeps an unquoted identifier: lower case.
std::string pg_folded(const std::string& name);

}  // namespace cuopr::refhost
