/*
 * Builds PostgreSQL DDL from the schema's table descriptions and folds names to the form the
 * catalog holds. pg_table_sql and the schema check both take their types from pg_type_name, so a
 * type changed there changes what is created and what counts as a gap.
 */
#include "refhost/store/postgres/pg_schema.h"

namespace cuopr::refhost {

const char* pg_type_name(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::text: return "text";
    case ColumnKind::amount: return "double precision";
    case ColumnKind::date: return "date";
    case ColumnKind::whole: return "integer";
    case ColumnKind::count: return "bigint";
  }
  return "";
}

std::string pg_table_sql(const SchemaTable& table, bool if_not_exists) {
  std::string sql = std::string(if_not_exists ? "CREATE TABLE IF NOT EXISTS " : "CREATE TABLE ") + table.name + " (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const auto& c = table.columns[i];
    sql += (i == 0 ? "\n  " : ",\n  ") + std::string(c.name) + " " + pg_type_name(c.kind);
    if (c.kind == ColumnKind::text) sql += " COLLATE \"C\"";
    if (c.not_null) sql += " NOT NULL";
    if (c.default_value != nullptr) sql += " DEFAULT " + std::string(c.default_value);
  }
  if (!table.key.empty()) {
    sql += ",\n  PRIMARY KEY (";
    for (std::size_t i = 0; i < table.key.size(); ++i) sql += (i == 0 ? "" : ", ") + std::string(table.key[i]);
    sql += ")";
  }
  sql += ");\n";
  // The text of index is all that follows CREATE INDEX, so one string may hold two statements.
  if (table.index != nullptr)
    sql += std::string(if_not_exists ? "CREATE INDEX IF NOT EXISTS " : "CREATE INDEX ") + table.index + ";\n";
  return sql;
}

std::string pg_folded(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string pg_folded_names(const std::vector<std::string>& names) {
  std::string out = "{";
  // The opening brace counts as one character, so a comma precedes only later names: TNM and CPR
  // give {tnm,cpr}. Names go in unquoted and must be plain identifiers.
  for (const auto& name : names) out += (out.size() > 1 ? "," : "") + pg_folded(name);
  return out + "}";
}

}  // namespace cuopr::refhost
