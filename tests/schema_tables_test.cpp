// The schema's tables as data (refhost/store/schema_tables.cpp), from which the PostgreSQL
// schema is made and by which copies and imports type their values, against the SQLite
// schema's own text: the same tables in the same order, the same columns, and each column's
// kind of the SQLite type it is declared with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refhost/store/schema_tables.h"
#include "refhost/store/sqlite/database.h"

namespace cuopr::refhost {
namespace {

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The SQLite type that a column of the kind is declared with.
std::string sqlite_type(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::text:
    case ColumnKind::date: return "TEXT";
    case ColumnKind::amount: return "REAL";
    case ColumnKind::whole:
    case ColumnKind::count: return "INTEGER";
  }
  return "";
}

TEST(SchemaTables, AreTheTablesAndColumnsOfTheSqliteSchema) {
  Database db(":memory:", true);
  create_schema(db);
  std::vector<std::string> sqlite_tables, data_tables;
  Statement tables(db.handle(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
  while (tables.step()) sqlite_tables.push_back(upper(std::string(column_text(tables.get(), 0))));
  for (const auto& table : schema_tables()) data_tables.push_back(upper(table.name));
  ASSERT_EQ(data_tables, sqlite_tables);
  for (const auto& table : schema_tables()) {
    std::vector<std::string> sqlite_columns, data_columns;
    // A column of the primary key is NOT NULL (PostgreSQL makes it so; SQLite does not say it).
    Statement info(db.handle(), "SELECT name, type, \"notnull\" OR pk > 0 FROM pragma_table_info(?1) ORDER BY cid");
    info.bind(1, std::string_view(table.name));
    while (info.step())
      sqlite_columns.push_back(upper(std::string(column_text(info.get(), 0))) + " " +
                               std::string(column_text(info.get(), 1)) +
                               (sqlite3_column_int(info.get(), 2) != 0 ? " NOT NULL" : ""));
    for (const auto& c : table.columns)
      data_columns.push_back(upper(c.name) + " " + sqlite_type(c.kind) + (c.not_null ? " NOT NULL" : ""));
    EXPECT_EQ(data_columns, sqlite_columns) << table.name;
  }
}

}  // namespace
}  // namespace cuopr::refhost
