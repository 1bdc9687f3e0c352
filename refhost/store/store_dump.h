// Every row of the schema's tables of a store, read in one view of the data, each table in the
// order in which the store keeps its rows (rowid, ctid) and each value as the Cell of its
// column's kind. A value that no Cell of its column's kind carries exactly (a BLOB, a text in
// an amount column that is no 'nan', 'inf' or '-inf', a whole number in an amount column
// beyond 2^53) is refused, naming its table, row and column: a copy is exact or not made.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "refhost/store/schema_tables.h"
#include "refhost/store/store_load.h"

namespace cuopr::refhost {

class StoreDump {
public:
  virtual ~StoreDump() = default;
  // Whether the store holds the table (a store of an earlier host may lack the run records).
  virtual bool has_table(const SchemaTable& table) = 0;
  // Whether the store's table has the column (one that a later host added may be missing).
  virtual bool has_column(const SchemaTable& table, const char* column) = 0;
  // Begins the rows of a table, in the columns of the schema's table (or of a table with fewer
  // of them, which must outlive the rows).
  virtual void begin(const SchemaTable& table) = 0;
  // The next row, whose texts stay valid until the next call; false after the last.
  virtual bool next(std::vector<Cell>& row) = 0;
};

// A value that a dump cannot carry exactly.
class DumpRefused : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Throws std::runtime_error when the store cannot be read.
std::unique_ptr<StoreDump> open_dump(const std::string& location);

}  // namespace cuopr::refhost
