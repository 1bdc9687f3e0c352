/*
 * Writes rows into an SQLite database inside one write transaction, either in a fresh file or in
 * one that exists. table() prepares an INSERT and returns its index, which add_row() then takes
 * for each row; rows_of(), period_closed() and remove_rows() work in the same transaction and so
 * see what the load has done so far. Nothing lasts until commit(); an object dropped before it
 * rolls back and deletes its temporary file.
 */
#include "refhost/store/sqlite/sqlite_load.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "refhost/files/temporary_file.h"
#include "refhost/store/sqlite/database.h"
#include "refhost/store/sqlite/schema_check.h"
#include "refhost/store/sqlite/sqlite_period_close.h"

namespace cuopr::refhost {
namespace {

class SqliteLoad : public StoreLoad {
public:
  SqliteLoad(const std::string& path, LoadTarget target, const LockWait& wait) : path_(path), target_(target) {
    if (target == LoadTarget::new_payroll) {
      struct stat info {};
      if (stat(path.c_str(), &info) == 0) throw LoadRefused(path + " is there already; remove it or name another file");
      // Built under a temporary name and put in place at the end: a load cut short leaves no
      // half database.
      const TemporaryFile file = create_temporary_beside(path);
      if (file.fd < 0) throw std::runtime_error("cannot create a file next to " + path + ": " + std::strerror(errno));
      close(file.fd);
      temporary_ = file.name;
      db_ = std::make_unique<Database>(temporary_, true);
      create_schema(*db_);
    } else {
      if (access(path.c_str(), F_OK) != 0) throw LoadRefused("no database " + path);
      db_ = std::make_unique<Database>(path, false, false, wait);
      const auto gaps = schema_gaps(*db_);
      if (!gaps.empty()) throw LoadRefused(path + " is not a database of the host's schema: " + gaps.front().text());
    }
    // IMMEDIATE takes the write lock now instead of at the first INSERT, so what table() and
    // period_closed() find cannot be changed by another writer before the commit.
    db_->exec("BEGIN IMMEDIATE");
  }

  ~SqliteLoad() override {
    // The order matters: prepared statements go before the connection they belong to, the rollback
    // needs that connection, and the temporary file is deleted only once it is closed.
    statements_.clear();
    if (!committed_) sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    db_.reset();
    if (!temporary_.empty() && !committed_) unlink(temporary_.c_str());
  }

  std::size_t table(const std::string& name, const std::vector<std::string>& columns) override {
    // The check sees this transaction's own rows too, so with this target a table must be
    // announced before any row is added to it, and not again afterwards.
    if (target_ == LoadTarget::empty_tables) {
      Statement rows(db_->handle(), "SELECT EXISTS (SELECT 1 FROM " + name + ")");
      if (rows.step() && sqlite3_column_int(rows.get(), 0) != 0)
        throw LoadRefused("table " + name + " of " + path_ + " holds rows already; nothing was loaded");
    }
    // For table CPR with columns PERIODO and F_Ini this builds INSERT INTO CPR (PERIODO, F_Ini)
    // VALUES (?1, ?2). Names go in as they are, since SQL parameters can stand only for values.
    std::string sql = "INSERT INTO " + name + " (", values;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      sql += (i == 0 ? "" : ", ") + columns[i];
      values += (i == 0 ? "?" : ", ?") + std::to_string(i + 1);
    }
    sql += ") VALUES (" + values + ")";
    statements_.push_back(std::make_unique<Statement>(db_->handle(), sql));
    tables_.push_back({name, columns});
    return statements_.size() - 1;
  }

  // Cell i is bound to parameter i + 1, so the cells must come in the column order given to
  // table(). An index that table() did not return makes at() throw.
  void add_row(std::size_t table, std::span<const Cell> cells) override {
    Statement& s = *statements_.at(table);
    s.reset();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      const Cell& c = cells[i];
      switch (c.kind) {
        case Cell::Kind::null: s.bind_null(index); break;
        case Cell::Kind::text:
        case Cell::Kind::date: s.bind(index, c.text); break;
        case Cell::Kind::amount:
          // A column declared REAL keeps a whole REAL as an integer: -0.0 would read back as 0.
          if (c.amount == 0.0 && std::signbit(c.amount))
            throw CellRefused(tables_.at(table).first + "." + tables_.at(table).second.at(i) +
                              " = -0.0, which an SQLite REAL column keeps as 0; nothing was loaded");
          bind_amount(s, index, c.amount);
          break;
        case Cell::Kind::whole: s.bind(index, c.whole); break;
      }
    }
    s.step();
  }

  std::vector<std::vector<std::string>> rows_of(const std::string& table,
                                                const std::vector<std::string>& columns) override {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i == 0 ? "" : ", ") + columns[i];
    Statement s(db_->handle(), sql + " FROM " + table);
    std::vector<std::vector<std::string>> rows;
    while (s.step()) {
      std::vector<std::string> row;
      for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        // A NULL cuts the row short, and the size check below then drops it: with three columns
        // and a NULL in the second, one value is held and 1 is not 3. Rows returned therefore have
        // a value in each column.
        if (sqlite3_column_type(s.get(), i) == SQLITE_NULL) break;
        row.emplace_back(column_text(s.get(), i));
      }
      if (row.size() == columns.size()) rows.push_back(std::move(row));
    }
    return rows;
  }

  bool period_closed(const std::string& period) override { return sqlite_close_in_force(*db_, period).has_value(); }

  std::size_t remove_rows(const std::string& table, const std::vector<std::string>& columns,
                          const std::vector<std::vector<std::string>>& keys) override {
    // Without columns there is nothing to match, so the whole table is emptied and keys is not
    // looked at. With columns but no keys, nothing is removed.
    if (columns.empty()) {
      db_->exec(("DELETE FROM " + table).c_str());
      return static_cast<std::size_t>(sqlite3_changes(db_->handle()));
    }
    std::string sql = "DELETE FROM " + table + " WHERE ";
    for (std::size_t i = 0; i < columns.size(); ++i)
      sql += (i == 0 ? "" : " AND ") + columns[i] + " = ?" + std::to_string(i + 1);
    Statement remove(db_->handle(), sql);
    std::size_t removed = 0;
    // Each key holds one value for each column, in the same order. The count is taken after every
    // DELETE because sqlite3_changes tells only of the latest one; a key given twice adds 0 the
    // second time.
    for (const auto& key : keys) {
      remove.reset();
      for (std::size_t i = 0; i < key.size(); ++i) remove.bind(static_cast<int>(i + 1), std::string_view(key[i]));
      remove.step();
      removed += static_cast<std::size_t>(sqlite3_changes(db_->handle()));
    }
    return removed;
  }

  void commit() override {
    statements_.clear();
    db_->exec("COMMIT");
    // Set only after COMMIT has succeeded: if it throws, the destructor still rolls back and
    // removes the temporary file. From here on the destructor leaves files alone, so the failure
    // path below deletes the temporary one itself.
    committed_ = true;
    if (temporary_.empty()) return;
    // The connection is closed before the file gets its final name, so SQLite is done with it
    // under the temporary one.
    db_.reset();
    // A link fails when the place has been taken meanwhile: a file there is never replaced.
    if (link(temporary_.c_str(), path_.c_str()) != 0) {
      const int error = errno;
      unlink(temporary_.c_str());
      throw std::runtime_error("cannot put the database at " + path_ + ": " + std::strerror(error));
    }
    // Both names lead to the same file now; dropping the temporary one leaves the database at its
    // place.
    unlink(temporary_.c_str());
  }

private:
  std::string path_;
  LoadTarget target_;
  // Empty when an existing database is loaded; commit() and the destructor tell the two cases
  // apart by it.
  std::string temporary_;
  std::unique_ptr<Database> db_;
  std::vector<std::unique_ptr<Statement>> statements_;
  std::vector<std::pair<std::string, std::vector<std::string>>> tables_;  // name and columns
  bool committed_ = false;
};

}  // namespace

std::unique_ptr<StoreLoad> begin_sqlite_load(const std::string& path, LoadTarget target, const LockWait& wait) {
  return std::make_unique<SqliteLoad>(path, target, wait);
}

}  // namespace cuopr::refhost
