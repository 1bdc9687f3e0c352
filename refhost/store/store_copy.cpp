#include "refhost/store/store_copy.h"

#include "refhost/store/postgres/pg_dump.h"
#include "refhost/store/sqlite/sqlite_dump.h"
#include "refhost/store/store.h"
#include "refhost/store/store_dump.h"
#include "refhost/store/store_load.h"

namespace cuopr::refhost {

std::unique_ptr<StoreDump> open_dump(const std::string& location) {
  if (is_server_uri(location)) return open_pg_dump(location);
  return open_sqlite_dump(location);
}

CopyFigures copy_payroll(const std::string& from, const std::string& to) {
  CopyFigures figures;
  {
    const std::unique_ptr<Store> source = open_store({from, true, {}, {}});
    figures.repairs = source->repairs();
    const std::vector<SchemaGap> gaps = source->schema_gaps();
    if (!gaps.empty())
      throw LoadRefused(shown_location(from) + " is not a database of the host's schema: " + gaps.front().text());
  }
  const std::unique_ptr<StoreLoad> load = begin_load(to, LoadTarget::new_payroll);
  const std::unique_ptr<StoreDump> dump = open_dump(from);
  std::vector<Cell> row;
  for (const auto& table : schema_tables()) {
    // A source of an earlier host has no run records until its first commit: none to copy.
    if (!dump->has_table(table)) continue;
    std::vector<std::string> columns;
    for (const auto& c : table.columns) columns.emplace_back(c.name);
    const std::size_t target = load->table(table.name, columns);
    dump->begin(table);
    std::size_t count = 0;
    while (dump->next(row)) {
      load->add_row(target, row);
      ++count;
    }
    figures.rows.emplace_back(table.name, count);
  }
  load->commit();
  return figures;
}

}  // namespace cuopr::refhost
