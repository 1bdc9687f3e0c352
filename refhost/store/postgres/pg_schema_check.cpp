/*
 * Compares the tables that the database holds with the schema that the host expects, and lists the
 * differences instead of stopping at the first. One catalog query fetches the tables with their
 * columns, and pg_schema_gaps and pg_tables_present both work from its result. Names are folded to
 * lower case before each lookup, as the server keeps unquoted names.
 */
#include "refhost/store/postgres/pg_schema_check.h"

#include <map>

#include "refhost/store/postgres/pg_schema.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// byte_for_byte is false for a nondeterministic collation, under which texts of different bytes
// can be equal. A column without a collation, such as a number, counts as true.
struct PresentColumn {
  std::string type;  // as format_type() writes it
  bool byte_for_byte = true;
};
struct PresentTable {
  char kind = 0;                                 // pg_class.relkind
  std::map<std::string, PresentColumn> columns;  // by lower-case name
};

// The tables of the schema as the search path resolves their names (as the module's statement
// resolves LIB), with their columns.
std::map<std::string, PresentTable> present_tables(PgConnection& c) {
  std::vector<std::string> names;
  for (const auto& t : schema_tables()) names.emplace_back(t.name);
  PgParams params;
  params.text(pg_folded_names(names));
  // to_regclass gives NULL for an unknown name, so the join drops that table. The conditions on
  // attributes leave out system and dropped columns; they stand in the ON clause so that a table
  // without columns still yields a row, with attname NULL.
  const PgResult r = c.query(
      "SELECT t.name, c.relkind, a.attname, format_type(a.atttypid, a.atttypmod), "
      "coalesce(co.collisdeterministic, true) "
      "FROM unnest($1::text[]) AS t(name) JOIN pg_class c ON c.oid = to_regclass(t.name) "
      "LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
      "LEFT JOIN pg_collation co ON co.oid = a.attcollation",
      params, false);
  std::map<std::string, PresentTable> out;
  for (int i = 0; i < r.rows(); ++i) {
    // The query gives one row per column, so the first row of a table makes the entry and the
    // later ones add to it.
    PresentTable& t = out[std::string(r.bytes(i, 0))];
    t.kind = r.bytes(i, 1).empty() ? 0 : r.bytes(i, 1)[0];
    if (!r.null(i, 2)) t.columns[std::string(r.bytes(i, 2))] = {std::string(r.bytes(i, 3)), r.bytes(i, 4) == "t"};
  }
  return out;
}

const char* kind_of(ColumnKind type) {
  switch (type) {
    case ColumnKind::text: return "a text column is text";
    case ColumnKind::amount: return "an amount column is double precision";
    case ColumnKind::date: return "a date column is date";
    case ColumnKind::whole: return "a whole-number column is integer";
    case ColumnKind::count: return "a count column is bigint";
  }
  return "";
}

}  // namespace

// An empty list means that the schema fits. A missing table gives one gap and not one for each
// column, and a column gives at most one, its type being checked before its collation.
std::vector<SchemaGap> pg_schema_gaps(PgConnection& c) {
  const auto present = present_tables(c);
  std::vector<SchemaGap> gaps;
  for (const auto& table : schema_tables()) {
    const auto found = present.find(pg_folded(table.name));
    if (found == present.end()) {
      // The first commit makes the run records.
      if (!added_by_later_hosts(table.name)) gaps.push_back({table.name, {}, {}});
      continue;
    }
    // 'r' is an ordinary table and 'p' a partitioned one.
    if (found->second.kind != 'r' && found->second.kind != 'p') {
      gaps.push_back({table.name, {}, "is a view or another kind of relation, not a table"});
      continue;
    }
    for (const auto& column : table.columns) {
      const auto col = found->second.columns.find(pg_folded(column.name));
      if (col == found->second.columns.end()) {
        // The commit adds such a column itself, so its absence is no gap.
        if (!added_by_later_hosts(table.name, column.name)) gaps.push_back({table.name, column.name, {}});
        continue;
      }
      // A character varying or a character column would keep the texts too, but pads or cuts
      // them otherwise than text; only the schema's own types are taken.
      if (col->second.type != pg_type_name(column.kind))
        gaps.push_back(
            {table.name, column.name, "is declared " + sql_quoted(col->second.type) + ": " + kind_of(column.kind)});
      else if (!col->second.byte_for_byte)
        gaps.push_back({table.name, column.name,
                        "has a collation that compares texts otherwise than byte for byte (a text column compares "
                        "as its bytes)"});
    }
  }
  return gaps;
}

// Gives the names in the schema's spelling and order, whatever order the query returned. The kind
// of relation is not looked at here.
std::vector<std::string> pg_tables_present(PgConnection& c) {
  const auto present = present_tables(c);
  std::vector<std::string> out;
  for (const auto& table : schema_tables())
    if (present.count(pg_folded(table.name)) != 0) out.push_back(table.name);
  return out;
}

// Follows the search path, and also sees a table that the same transaction has just created.
bool pg_table_exists(PgConnection& c, const std::string& table) {
  PgParams name;
  name.text(pg_folded(table));
  return c.query("SELECT to_regclass($1) IS NOT NULL", name, false).bytes(0, 0) == "t";
}

}  // namespace cuopr::refhost
