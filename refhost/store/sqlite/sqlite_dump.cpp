/*
 * Reads an SQLite database table by table and hands each stored value on as a typed cell. One read
 * transaction spans the life of the object, so the tables fit together even while others write. A
 * caller picks a table with begin() and calls next() until it returns false. Each value passes
 * through cell(), which throws DumpRefused with the table, row and column when the stored type
 * does not suit the column.
 */
#include "refhost/store/sqlite/sqlite_dump.h"

#include <cmath>

#include "refhost/store/sqlite/database.h"
#include "refhost/store/sqlite/stored_results.h"

namespace cuopr::refhost {
namespace {

// Up to 2^53 each whole number has a double of its own; above it they begin to share:
// 9007199254740993 would come out as 9007199254740992.
constexpr std::int64_t kLargestExactWhole = std::int64_t{1} << 53;

class SqliteDump : public StoreDump {
public:
  explicit SqliteDump(const std::string& path) : db_(path, false, true) { db_.exec("BEGIN"); }
  // The SELECT goes first, so that nothing is still reading when the transaction ends. The
  // rollback's result is ignored: nothing was written, and a destructor has nobody to tell.
  ~SqliteDump() override {
    rows_.reset();
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }

  bool has_table(const SchemaTable& table) override { return table_exists(db_, table.name); }
  bool has_column(const SchemaTable& table, const char* column) override {
    return column_exists(db_, table.name, column);
  }

  // Columns are selected in the order of table.columns, which lets cell() pair result column i
  // with its declaration. Only the address of the table is kept, so it must outlive the reading of
  // its rows.
  void begin(const SchemaTable& table) override {
    table_ = &table;
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < table.columns.size(); ++i)
      sql += (i == 0 ? "" : ", ") + std::string(table.columns[i].name);
    sql += " FROM " + std::string(table.name) + " ORDER BY rowid";
    rows_ = std::make_unique<Statement>(db_.handle(), sql);
    row_number_ = 0;
  }

  bool next(std::vector<Cell>& row) override {
    if (!rows_->step()) return false;
    ++row_number_;
    sqlite3_stmt* s = rows_->get();
    row.resize(table_->columns.size());
    for (std::size_t i = 0; i < table_->columns.size(); ++i) row[i] = cell(s, static_cast<int>(i), table_->columns[i]);
    return true;
  }

private:
  [[noreturn]] void refuse(const SchemaColumn& column, const std::string& why) const {
    throw DumpRefused(std::string(table_->name) + " row " + std::to_string(row_number_) + " (rowid order) column " +
                      column.name + ": " + why);
  }

  // The stored type is asked for before the value is read, because SQLite's column functions
  // convert silently: the text abc read as a number would give 0.
  Cell cell(sqlite3_stmt* s, int i, const SchemaColumn& column) const {
    const int type = sqlite3_column_type(s, i);
    if (type == SQLITE_NULL) return Cell::none();
    if (type == SQLITE_BLOB) refuse(column, "a BLOB, which no table of the schema holds");
    switch (column.kind) {
      case ColumnKind::text:
        if (type != SQLITE_TEXT) refuse(column, "a number in a text column");
        return Cell::of_text(column_text(s, i));
      case ColumnKind::date:
        if (type != SQLITE_TEXT) refuse(column, "a number in a date column");
        return Cell::of_date(column_text(s, i));
      case ColumnKind::whole:
      case ColumnKind::count:
        if (type != SQLITE_INTEGER) refuse(column, "no whole number in a whole-number column");
        return Cell::of_whole(sqlite3_column_int64(s, i));
      case ColumnKind::amount:
        if (type == SQLITE_INTEGER) {
          const std::int64_t whole = sqlite3_column_int64(s, i);
          if (whole > kLargestExactWhole || whole < -kLargestExactWhole)
            refuse(column, "the whole number " + std::to_string(whole) + " has no double of its own");
          return Cell::of_amount(static_cast<double>(whole));
        }
        if (type == SQLITE_FLOAT) return Cell::of_amount(sqlite3_column_double(s, i));
        // The texts in which the store keeps amounts that are no finite number.
        if (const std::string_view text = column_text(s, i); text == "nan" || text == "inf" || text == "-inf")
          return Cell::of_amount(column_amount(s, i));
        refuse(column, "a text that is no number in an amount column");
    }
    return Cell::none();
  }

  Database db_;
  std::unique_ptr<Statement> rows_;
  const SchemaTable* table_ = nullptr;
  std::size_t row_number_ = 0;
};

}  // namespace

std::unique_ptr<StoreDump> open_sqlite_dump(const std::string& path) { return std::make_unique<SqliteDump>(path); }

}  // namespace cuopr::refhost
