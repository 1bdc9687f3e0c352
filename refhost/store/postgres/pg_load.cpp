/*
 * Gathers rows for several tables and sends them to the server together at the end. The
 * constructor opens the transaction and checks the schema; table() then registers a target table
 * and returns the index that add_row() takes. commit() streams the gathered rows in the order of
 * registration and makes them lasting. rows_of() and remove_rows() act on the server at once, in
 * the same transaction, so a removal takes effect before the gathered rows arrive and is undone if
 * the load fails before the commit.
 */
#include "refhost/store/postgres/pg_load.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "refhost/store/postgres/pg_connection.h"
#include "refhost/store/postgres/pg_period_close.h"
#include "refhost/store/postgres/pg_schema.h"
#include "refhost/store/postgres/pg_schema_check.h"
#include "refhost/store/postgres/pg_text_forms.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {
namespace {

constexpr std::size_t kBytesInMemory = 8 * 1024 * 1024;
constexpr std::size_t kSendBytes = 256 * 1024;

// The rows of one table in COPY's text form: in memory, then in a temporary file.
class CopyRows {
public:
  CopyRows(std::string table, const std::vector<std::string>& columns) : table_(std::move(table)) {
    for (const auto& c : columns) columns_ += (columns_.empty() ? "" : ", ") + c;
  }
  ~CopyRows() {
    if (spill_ != nullptr) std::fclose(spill_);
  }
  // The object owns the open file, which a copy would close a second time.
  CopyRows(const CopyRows&) = delete;
  CopyRows& operator=(const CopyRows&) = delete;

  std::string& text() { return text_; }
  const std::string& table() const { return table_; }
  // Called after a finished row. From 8 MiB on, the buffer is appended to the file and emptied, so
  // the file holds the earlier rows and text_ the later ones.
  void row_done() {
    if (text_.size() < kBytesInMemory) return;
    if (spill_ == nullptr && (spill_ = std::tmpfile()) == nullptr)
      throw std::runtime_error("cannot make a temporary file for the rows of " + table_);
    if (std::fwrite(text_.data(), 1, text_.size(), spill_) != text_.size())
      throw std::runtime_error("cannot write the rows of " + table_ + " to a temporary file");
    text_.clear();
  }
  // The file goes first and the rest in memory after it, which keeps the rows in the order they
  // were added.
  void copy_into(PgConnection& c) {
    c.copy_begin("COPY " + table_ + " (" + columns_ + ") FROM STDIN");
    if (spill_ != nullptr) {
      std::rewind(spill_);
      std::string piece(kSendBytes, '\0');
      for (;;) {
        const std::size_t n = std::fread(piece.data(), 1, piece.size(), spill_);
        // fread gives 0 at the end of the file and on an error alike; ferror below tells them
        // apart, so that a failed read does not pass for a complete table.
        if (n == 0) break;
        c.copy_put(std::string_view(piece.data(), n));
      }
      if (std::ferror(spill_)) throw std::runtime_error("cannot read back the rows of " + table_);
    }
    // Pieces are cut by size and may split a row, which COPY allows: 600 KiB go out as 256, 256
    // and 88 KiB.
    for (std::size_t at = 0; at < text_.size(); at += kSendBytes)
      c.copy_put(std::string_view(text_).substr(at, kSendBytes));
    try {
      c.copy_end();
    } catch (const PgError& e) {
      // A data exception: a value that the database cannot hold (a byte sequence that is no
      // text of its encoding, a number out of its range) is bad data.
      if (e.sqlstate().starts_with("22")) throw CellRefused(e.what());
      throw;
    }
  }

private:
  std::string table_;
  std::string columns_;
  std::string text_;
  std::FILE* spill_ = nullptr;
};

class PgLoad : public StoreLoad {
public:
  PgLoad(const std::string& uri, LoadTarget target, const LockWait& wait)
      : uri_(uri), target_(target), c_(uri, PgSession{wait.limit, wait.give_up, wait.waiting}) {
    c_.exec("BEGIN");
    const std::vector<std::string> present = pg_tables_present(c_);
    const std::vector<SchemaGap> gaps = pg_schema_gaps(c_);
    for (const auto& gap : gaps) {
      // A gap that names neither a column nor a problem stands for a missing table. A new payroll
      // may have those, as they are created below; another gap, or another target, ends the load
      // here.
      const bool missing_table = gap.column.empty() && gap.problem.empty();
      if (target != LoadTarget::new_payroll || !missing_table)
        throw LoadRefused(shown_location(uri) + " is not a database of the host's schema: " + gap.text() +
                          "; nothing was loaded");
    }
    if (target == LoadTarget::new_payroll) {
      std::string list;
      for (const auto& t : present) list += (list.empty() ? "" : ", ") + t;
      if (!list.empty()) {
        // This mode shuts out other writers and other loads but not plain readers. It is taken
        // before the look for rows, so that none can arrive between the look and the commit.
        c_.exec("LOCK TABLE " + list + " IN SHARE ROW EXCLUSIVE MODE");
        for (const auto& t : present)
          if (t != "HOST_SETTINGS") refuse_rows(t);  // the settings that init wrote stay the target's
      }
      for (const auto& table : schema_tables())
        if (std::find(present.begin(), present.end(), table.name) == present.end()) c_.exec(pg_table_sql(table));
    }
  }

  std::size_t table(const std::string& name, const std::vector<std::string>& columns) override {
    // For a new payroll the constructor has locked the tables it found, and those it created are
    // not visible to other sessions before the commit.
    if (target_ != LoadTarget::new_payroll)
      c_.exec_waiting("LOCK TABLE " + name + " IN SHARE ROW EXCLUSIVE MODE", "the lock on " + name);
    if (target_ == LoadTarget::empty_tables) refuse_rows(name);
    tables_.push_back(std::make_unique<CopyRows>(name, columns));
    return tables_.size() - 1;
  }

  void add_row(std::size_t table, std::span<const Cell> cells) override {
    CopyRows& rows = *tables_.at(table);
    std::string& out = rows.text();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) out += '\t';
      const Cell& c = cells[i];
      switch (c.kind) {
        // COPY's mark for NULL, which keeps it apart from an empty text.
        case Cell::Kind::null: out += "\\N"; break;
        case Cell::Kind::text: put_copy_text(out, c.text); break;
        case Cell::Kind::date:
          // The empty text is no date, which a date column holds as NULL.
          if (c.text.empty())
            out += "\\N";
          else
            put_copy_text(out, c.text);
          break;
        case Cell::Kind::amount: out += pg_amount_text(c.amount); break;
        case Cell::Kind::whole: out += std::to_string(c.whole); break;
      }
    }
    out += '\n';
    rows.row_done();
  }

  std::vector<std::vector<std::string>> rows_of(const std::string& table,
                                                const std::vector<std::string>& columns) override {
    // Readers go on; writers wait for the load.
    c_.exec_waiting("LOCK TABLE " + table + " IN SHARE MODE", "the lock on " + table);
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i == 0 ? "" : ", ") + columns[i] + "::text";
    PgParams none;
    const PgResult r = c_.query(sql + " FROM " + table, none, false);
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < r.rows(); ++row) {
      std::vector<std::string> values;
      // Stops at the first NULL, so the row ends up with too few values and is left out below: of
      // two columns with the second NULL, one value is gathered and 1 is not 2.
      for (int i = 0; i < static_cast<int>(columns.size()) && !r.null(row, i); ++i)
        values.emplace_back(r.bytes(row, i));
      if (values.size() == columns.size()) rows.push_back(std::move(values));
    }
    return rows;
  }

  bool period_closed(const std::string& period) override { return pg_close_in_force(c_, period).has_value(); }

  std::size_t remove_rows(const std::string& table, const std::vector<std::string>& columns,
                          const std::vector<std::vector<std::string>>& keys) override {
    // Without key columns the whole table is emptied, whatever keys holds.
    if (columns.empty()) return affected(c_.exec("DELETE FROM " + table));
    // The keys go to a table of this transaction's own, and the rows are taken out in one
    // statement.
    const std::string keys_table = "cuopr_import_keys_" + std::to_string(++key_tables_);
    std::string key_columns, match;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string k = "k" + std::to_string(i);
      key_columns += (i == 0 ? "" : ", ") + k + " text";
      // Compared as text, the form in which rows_of() returns values. A row with NULL in a key
      // column matches no key, and a key given twice removes its rows once.
      match += (i == 0 ? "" : " AND ") + table + "." + columns[i] + "::text = " + keys_table + "." + k;
    }
    c_.exec("CREATE TEMP TABLE " + keys_table + " (" + key_columns + ") ON COMMIT DROP");
    std::string text;
    for (const auto& key : keys) {
      // A key needs as many values as there are columns, or COPY refuses it.
      for (std::size_t i = 0; i < key.size(); ++i) {
        if (i > 0) text += '\t';
        put_copy_text(text, key[i]);
      }
      text += '\n';
    }
    c_.copy_begin("COPY " + keys_table + " FROM STDIN");
    for (std::size_t at = 0; at < text.size(); at += kSendBytes)
      c_.copy_put(std::string_view(text).substr(at, kSendBytes));
    c_.copy_end();
    return affected(c_.exec("DELETE FROM " + table + " USING " + keys_table + " WHERE " + match));
  }

  void commit() override {
    for (auto& rows : tables_) rows->copy_into(c_);
    c_.commit();
    // The planner's statistics of the tables as they now are: without them it plans the
    // module's statement as a bitmap scan and a sort, slower, and with the movements of one
    // date in any order.
    std::string loaded;
    for (const auto& rows : tables_) loaded += (loaded.empty() ? "" : ", ") + rows->table();
    // Runs after the commit, outside the load's transaction, so an error here does not undo the
    // load.
    if (!loaded.empty()) c_.exec("ANALYZE " + loaded);
  }

private:
  void refuse_rows(const std::string& table) {
    const PgResult r = c_.exec("SELECT EXISTS (SELECT 1 FROM " + table + ")");
    if (r.bytes(0, 0) == "t")
      throw LoadRefused("table " + table + " of " + shown_location(uri_) + " holds rows already; nothing was loaded");
  }

  static std::size_t affected(const PgResult& r) {
    const std::string count = PQcmdTuples(r.get());
    // libpq gives an empty text for a statement that has no row count.
    return count.empty() ? 0 : static_cast<std::size_t>(std::stoull(count));
  }

  std::string uri_;
  LoadTarget target_;
  PgConnection c_;
  int key_tables_ = 0;
  std::vector<std::unique_ptr<CopyRows>> tables_;
};

}  // namespace

std::unique_ptr<StoreLoad> begin_pg_load(const std::string& uri, LoadTarget target, const LockWait& wait) {
  return std::make_unique<PgLoad>(uri, target, wait);
}

}  // namespace cuopr::refhost
