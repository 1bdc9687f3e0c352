// Shares of a table's rows by rowid, so that several connections can read one table side by
// side, each its own part in rowid order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "refhost/store/sqlite/database.h"

namespace cuopr::refhost {

// `whole` reads the table as it stands (also one without rowid).
struct RowidRange {
  bool whole = true;
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::string where() const {
    return whole ? std::string() : " WHERE rowid BETWEEN " + std::to_string(first) + " AND " + std::to_string(last);
  }
};

// `parts` shares that cover every rowid of the table, in rowid order; one whole share when
// the table has no rowids to share out (or parts is 1).
std::vector<RowidRange> rowid_shares(Database& db, const char* table, unsigned parts);

}  // namespace cuopr::refhost
