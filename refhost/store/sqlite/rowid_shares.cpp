#include "refhost/store/sqlite/rowid_shares.h"

namespace cuopr::refhost {

std::vector<RowidRange> rowid_shares(Database& db, const char* table, unsigned parts) {
  std::vector<RowidRange> shares(1);
  if (parts <= 1) return shares;
  sqlite3_stmt* raw = nullptr;
  // Two subqueries: each is answered from one end of the table's b-tree, where one query of
  // both would scan the whole table.
  const std::string sql =
      std::string("SELECT (SELECT min(rowid) FROM ") + table + "), (SELECT max(rowid) FROM " + table + ")";
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &raw, nullptr) == SQLITE_OK && sqlite3_step(raw) == SQLITE_ROW &&
      sqlite3_column_type(raw, 0) == SQLITE_INTEGER) {
    const std::int64_t low = sqlite3_column_int64(raw, 0), high = sqlite3_column_int64(raw, 1);
    const std::int64_t span = (high - low) / parts + 1;
    shares.resize(parts);
    for (unsigned i = 0; i < parts; ++i) {
      shares[i].whole = false;
      shares[i].first = low + span * i;
      shares[i].last = i + 1 == parts ? high : low + span * (i + 1) - 1;
    }
  }
  sqlite3_finalize(raw);
  return shares;
}

}  // namespace cuopr::refhost
