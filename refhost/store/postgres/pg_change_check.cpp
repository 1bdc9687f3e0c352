/*
 * Compares two views of the same tables with one statement, run on both connections. It yields one
 * row per table: its index, its row count and a list of its recent row versions. A table whose
 * count or list differs is reported.
 */
#include "refhost/store/postgres/pg_change_check.h"

namespace cuopr::refhost {

std::vector<std::string> pg_tables_changed(PgConnection& then, PgConnection& now, std::uint64_t snapshot_xmin,
                                           const std::vector<std::string>& tables) {
  if (tables.empty()) return {};
  std::string sql;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (!sql.empty()) sql += " UNION ALL ";
    // The difference is taken modulo 2^32, as ids wrap: with $1 = 4294967290, xmin 5 gives 11 and
    // is listed; with $1 = 105, xmin 100 gives 4294967291 and is not.
    sql += "SELECT " + std::to_string(i) +
           ", count(*), coalesce(string_agg(ctid::text || ' ' || xmin::text, ',' ORDER BY ctid) FILTER "
           "(WHERE (xmin::text::bigint - $1 + 4294967296) % 4294967296 < 2147483648), '') FROM " +
           tables[i];
  }
  // Puts the row of table i at place i, on which the loop below relies.
  sql += " ORDER BY 1";
  const std::string low_bits = std::to_string(snapshot_xmin % 4294967296u);
  PgParams then_params, now_params;
  then_params.text(low_bits);
  now_params.text(low_bits);
  // Both views are read side by side.
  then.start(sql, then_params, false);
  now.start(sql, now_params, false);
  const PgResult before = then.finish();
  const PgResult after = now.finish();
  std::vector<std::string> changed;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const int row = static_cast<int>(i);
    if (before.bytes(row, 1) != after.bytes(row, 1) || before.bytes(row, 2) != after.bytes(row, 2))
      changed.push_back(tables[i]);
  }
  return changed;
}

}  // namespace cuopr::refhost
