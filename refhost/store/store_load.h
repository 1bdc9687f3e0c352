// Filling tables of a store of the host's schema, whatever engine holds it: the demo payroll,
// a CSV file imported, a whole payroll copied from another store. Everything loaded becomes
// visible at once when the load commits, and nothing of it before; a load destroyed before
// its commit leaves the store as it was. Only import adds to data that is there already, or
// takes rows out (LoadTarget::tables_with_rows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "refhost/store/store.h"

namespace cuopr::refhost {

// One value of a row: NULL, a text, an amount, a whole number, or a date ("YYYY-MM-DD"; the
// empty text is no date).
struct Cell {
  enum class Kind { null, text, amount, whole, date };
  Kind kind = Kind::null;
  std::string_view text;
  double amount = 0.0;
  std::int64_t whole = 0;

  static Cell none() { return {}; }
  static Cell of_text(std::string_view t) { return {Kind::text, t, 0.0, 0}; }
  static Cell of_amount(double a) { return {Kind::amount, {}, a, 0}; }
  static Cell of_whole(std::int64_t w) { return {Kind::whole, {}, 0.0, w}; }
  static Cell of_date(std::string_view d) { return {Kind::date, d, 0.0, 0}; }
};

class StoreLoad {
public:
  virtual ~StoreLoad() = default;
  // Begins the rows of a table of the schema, in these of its columns (the others take their
  // defaults); the number that add_row then names it by. Rows of several tables may come in
  // any mix.
  virtual std::size_t table(const std::string& name, const std::vector<std::string>& columns) = 0;
  virtual void add_row(std::size_t table, std::span<const Cell> cells) = 0;
  virtual void commit() = 0;

  // The texts of these columns (numbers in decimal digits) of every row of a table of the
  // schema as the load found it, before anything that it adds; a row with NULL in one of them
  // is left out. No other connection writes to the table until the load ends.
  virtual std::vector<std::vector<std::string>> rows_of(const std::string& table,
                                                        const std::vector<std::string>& columns) = 0;
  // Takes out the rows of a table begun with table() whose columns hold one of the keys (the
  // texts of rows_of), or every row when `columns` is empty, before any row is added to it;
  // the number of rows taken out.
  virtual std::size_t remove_rows(const std::string& table, const std::vector<std::string>& columns,
                                  const std::vector<std::vector<std::string>>& keys) = 0;
  // Whether the period (CPR.PERIODO) is closed (a close in force), read in the load's
  // transaction.
  virtual bool period_closed(const std::string& period) = 0;
};

// A store that refuses the load: it holds data already, or is no store of the schema.
class LoadRefused : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A value of a row that the target cannot hold as it is (a -0.0 that SQLite keeps as 0, a NUL
// in a PostgreSQL text): bad data, and nothing is loaded.
class CellRefused : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class LoadTarget {
  // A new payroll: a file that is not there yet (SQLite), or a database whose tables of the
  // schema are there and empty or not there at all (PostgreSQL; the missing ones are
  // created). The schema is created along with the rows.
  new_payroll,
  // Tables of a store that holds the schema already; each table loaded must be empty.
  empty_tables,
  // Tables of a store that holds the schema already, which may hold rows.
  tables_with_rows,
};

// Throws LoadRefused, StoreLocked when a lock is not had within the wait, or
// std::runtime_error when the store cannot be reached.
std::unique_ptr<StoreLoad> begin_load(const std::string& location, LoadTarget target, const LockWait& wait = {});

}  // namespace cuopr::refhost
