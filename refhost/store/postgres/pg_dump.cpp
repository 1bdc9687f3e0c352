/*
 * Streams a database's tables row by row out of one snapshot that the constructor opens. begin()
 * points a server-side cursor at a table, and next() hands out that table's rows from batches that
 * it fetches as they run out. begin() has to come before next(), which uses the table and the
 * cursor that it set. The snapshot keeps tables read one after another in step, even when other
 * sessions commit in between.
 */
#include "refhost/store/postgres/pg_dump.h"

#include "refhost/store/postgres/pg_stored_results.h"

#include "refhost/store/postgres/pg_connection.h"
#include "refhost/store/postgres/pg_schema_check.h"
#include "refhost/store/postgres/pg_values.h"

namespace cuopr::refhost {
namespace {

constexpr int kRowsAFetch = 20000;

class PgDump : public StoreDump {
public:
  explicit PgDump(const std::string& uri) : c_(uri, PgSession{std::chrono::milliseconds(10000), {}, {}}) {
    c_.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  }

  bool has_table(const SchemaTable& table) override { return pg_table_exists(c_, table.name); }
  bool has_column(const SchemaTable& table, const char* column) override {
    return pg_column_exists(c_, table.name, column);
  }

  void begin(const SchemaTable& table) override {
    // The cursor's name is the same for each table, and the server refuses to declare a name that
    // is still open.
    if (open_) c_.exec("CLOSE cuopr_dump");
    table_ = &table;
    std::string sql = "DECLARE cuopr_dump NO SCROLL CURSOR FOR SELECT ";
    for (std::size_t i = 0; i < table.columns.size(); ++i)
      sql += (i == 0 ? "" : ", ") + std::string(table.columns[i].name);
    sql += " FROM " + std::string(table.name) + " ORDER BY ctid";
    c_.exec(sql);
    open_ = true;
    // An empty result makes the following next() fetch at once.
    rows_ = PgResult();
    next_ = 0;
    done_ = false;
  }

  bool next(std::vector<Cell>& row) override {
    if (rows_.get() == nullptr || next_ >= rows_.rows()) {
      if (done_) return false;
      rows_ = c_.query("FETCH " + std::to_string(kRowsAFetch) + " FROM cuopr_dump");
      next_ = 0;
      // A short batch is the last: 45000 rows come as 20000, 20000 and 5000, and the third sets
      // done_. With exactly 20000 rows, a second fetch brings none and ends the table.
      done_ = rows_.rows() < kRowsAFetch;
      if (rows_.rows() == 0) return false;
    }
    const int r = next_++;
    row.resize(table_->columns.size());
    dates_.resize(table_->columns.size());
    for (std::size_t i = 0; i < table_->columns.size(); ++i) {
      const int c = static_cast<int>(i);
      if (rows_.null(r, c)) {
        row[i] = Cell::none();
        continue;
      }
      const std::string_view bytes = rows_.bytes(r, c);
      switch (table_->columns[i].kind) {
        case ColumnKind::text: row[i] = Cell::of_text(bytes); break;
        case ColumnKind::amount: row[i] = Cell::of_amount(pg_number(rows_.type(c), bytes).value_or(0.0)); break;
        case ColumnKind::whole:
        case ColumnKind::count: row[i] = Cell::of_whole(pg_integer(bytes)); break;
        case ColumnKind::date:
          // The text is held in the object until a later row's date in the same column overwrites
          // it.
          dates_[i] = pg_date_text(pg_date_days(bytes));
          row[i] = Cell::of_date(dates_[i]);
          break;
      }
    }
    return true;
  }

private:
  PgConnection c_;
  const SchemaTable* table_ = nullptr;
  bool open_ = false;
  PgResult rows_;
  int next_ = 0;
  bool done_ = false;
  std::vector<std::string> dates_;
};

}  // namespace

std::unique_ptr<StoreDump> open_pg_dump(const std::string& uri) { return std::make_unique<PgDump>(uri); }

}  // namespace cuopr::refhost
