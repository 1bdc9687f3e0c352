#include "refhost/store/sqlite/schema_check.h"

#include <map>
#include <set>

namespace cuopr::refhost {
namespace {

using Columns = std::map<std::string, std::set<std::string>>;

// Names are compared as SQLite compares them: ASCII letters without regard to case.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The tables and their columns as the database reports them.
Columns columns_of(Database& db) {
  Columns out;
  Statement tables(db.handle(), "SELECT name FROM sqlite_master WHERE type = 'table'");
  while (tables.step()) {
    const std::string table(column_text(tables.get(), 0));
    auto& columns = out[lower(table)];
    Statement info(db.handle(), "SELECT name FROM pragma_table_info(?1)");
    info.bind(1, std::string_view(table));
    while (info.step()) columns.insert(lower(std::string(column_text(info.get(), 0))));
  }
  return out;
}

}  // namespace

std::vector<SchemaGap> missing_schema_parts(Database& db) {
  // The schema's own text says what it holds: create it in memory and compare.
  Database reference(":memory:", true);
  create_schema(reference);
  Statement tables(reference.handle(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
  const Columns present = columns_of(db);
  std::vector<SchemaGap> missing;
  while (tables.step()) {
    const std::string table(column_text(tables.get(), 0));
    const auto found = present.find(lower(table));
    if (found == present.end()) {
      missing.push_back({table, {}});
      continue;
    }
    Statement info(reference.handle(), "SELECT name FROM pragma_table_info(?1)");
    info.bind(1, std::string_view(table));
    while (info.step()) {
      const std::string column(column_text(info.get(), 0));
      if (found->second.count(lower(column)) == 0) missing.push_back({table, column});
    }
  }
  return missing;
}

bool has_no_schema_objects(Database& db) {
  Statement count(db.handle(), "SELECT count(*) FROM sqlite_master");
  count.step();
  return sqlite3_column_int64(count.get(), 0) == 0;
}

}  // namespace cuopr::refhost
