#include "refhost/store/sqlite/schema_check.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// Names are compared as SQLite compares them: ASCII letters without regard to case.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool holds(const std::string& upper_type, const char* word) { return upper_type.find(word) != std::string::npos; }

// How a column of that declared type stores what is written to it, by SQLite's rules in their
// order: a type holding "INT" converts texts that read as whole numbers ('007' is kept as 7),
// "CHAR", "CLOB" or "TEXT" keeps numbers as texts, "REAL", "FLOA" or "DOUB" keeps them as
// REALs, no type keeps every value as it is, anything else converts like NUMERIC.
enum class Affinity { integer, text, none, real, numeric };

Affinity affinity_of(const std::string& declared_type) {
  std::string upper = declared_type;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (holds(upper, "INT")) return Affinity::integer;
  if (holds(upper, "CHAR") || holds(upper, "CLOB") || holds(upper, "TEXT")) return Affinity::text;
  if (holds(upper, "BLOB") || upper.empty()) return Affinity::none;
  if (holds(upper, "REAL") || holds(upper, "FLOA") || holds(upper, "DOUB")) return Affinity::real;
  return Affinity::numeric;
}

// Whether a column of the declared type keeps the values that the schema's column holds as the
// host reads them. No declared type keeps every value as written (an amount's -0.0 too), and
// the row check then judges each value. A numeric affinity keeps every number an amount can
// be (a whole REAL stored as an integer reads back as the same double); a whole number must
// not read as a REAL; a text must not be turned into a number.
bool keeps_values(Affinity schema, const std::string& declared_type) {
  if (declared_type.empty()) return true;
  const Affinity declared = affinity_of(declared_type);
  switch (schema) {
    case Affinity::real:
      return declared == Affinity::real || declared == Affinity::numeric || declared == Affinity::integer;
    case Affinity::integer: return declared == Affinity::integer || declared == Affinity::numeric;
    default: return declared == Affinity::text;
  }
}

const char* kind_of(Affinity schema) {
  switch (schema) {
    case Affinity::real: return "an amount column is REAL (or of another numeric type)";
    case Affinity::integer: return "a whole-number column is INTEGER (or NUMERIC)";
    default: return "a text column is TEXT";
  }
}

struct Column {
  std::string name;  // as the database spells it
  std::string declared_type;
};
struct Table {
  std::string name;
  std::map<std::string, Column> columns;  // by lower-case name
};

// The tables and views of a database, by lower-case name; a view has no columns here.
std::map<std::string, std::pair<std::string, Table>> objects_of(Database& db) {
  std::map<std::string, std::pair<std::string, Table>> out;
  Statement objects(db.handle(), "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view')");
  while (objects.step()) {
    const std::string type(column_text(objects.get(), 0));
    Table table{std::string(column_text(objects.get(), 1)), {}};
    if (type == "table") {
      Statement info(db.handle(), "SELECT name, type FROM pragma_table_info(?1)");
      info.bind(1, std::string_view(table.name));
      while (info.step()) {
        Column c{std::string(column_text(info.get(), 0)), std::string(column_text(info.get(), 1))};
        table.columns.emplace(lower(c.name), std::move(c));
      }
    }
    std::string key = lower(table.name);
    out.emplace(std::move(key), std::make_pair(type, std::move(table)));
  }
  return out;
}

}  // namespace

std::vector<SchemaGap> schema_gaps(Database& db) {
  // The schema's own text says what it holds: create it in memory and compare.
  Database reference(":memory:", true);
  create_schema(reference);
  const auto present = objects_of(db);
  std::vector<SchemaGap> gaps;
  Statement tables(reference.handle(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
  while (tables.step()) {
    const std::string table(column_text(tables.get(), 0));
    const auto found = present.find(lower(table));
    if (found == present.end()) {
      if (!added_by_later_hosts(table)) gaps.push_back({table, {}, {}});
      continue;
    }
    if (found->second.first != "table") {
      // The data check reads the rows of a table by their rowid, which a view has not.
      gaps.push_back({table, {}, "is a view, not a table"});
      continue;
    }
    const Table& own = found->second.second;
    Statement info(reference.handle(), "SELECT name, type FROM pragma_table_info(?1)");
    info.bind(1, std::string_view(table));
    while (info.step()) {
      const std::string column(column_text(info.get(), 0));
      const auto c = own.columns.find(lower(column));
      if (c == own.columns.end()) {
        if (!added_by_later_hosts(table, column)) gaps.push_back({table, column, {}});
        continue;
      }
      const Affinity wanted = affinity_of(std::string(column_text(info.get(), 1)));
      if (!keeps_values(wanted, c->second.declared_type))
        gaps.push_back({table, column,
                        "is declared " + sql_quoted(c->second.declared_type) + ": " + kind_of(wanted) +
                            " or has no declared type"});
    }
  }
  return gaps;
}

bool declares_unique_key(Database& db, const std::string& table, const std::vector<std::string>& key) {
  return declares_unique_key(db.handle(), table, key);
}

bool declares_unique_key(sqlite3* db, const std::string& table, const std::vector<std::string>& key) {
  std::set<std::string> key_columns;
  for (const auto& k : key) key_columns.insert(lower(k));
  Statement indexes(db, "SELECT name FROM pragma_index_list(?1) WHERE \"unique\" AND NOT partial");
  indexes.bind(1, std::string_view(table));
  while (indexes.step()) {
    Statement info(db, "SELECT name FROM pragma_index_info(?1)");
    info.bind(1, column_text(indexes.get(), 0));
    bool within_key = true;
    std::size_t columns = 0;
    while (info.step()) {
      ++columns;
      // An expression in the index (no column name) keeps nothing of the key unique.
      within_key = within_key && sqlite3_column_type(info.get(), 0) == SQLITE_TEXT &&
                   key_columns.count(lower(std::string(column_text(info.get(), 0)))) != 0;
    }
    if (within_key && columns > 0) return true;
  }
  return false;
}

bool has_no_schema_objects(Database& db) {
  Statement count(db.handle(), "SELECT count(*) FROM sqlite_master");
  count.step();
  return sqlite3_column_int64(count.get(), 0) == 0;
}

}  // namespace cuopr::refhost
