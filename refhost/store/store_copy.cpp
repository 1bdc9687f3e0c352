#include "refhost/store/store_copy.h"

#include <cmath>
#include <string_view>

#include "refhost/store/postgres/pg_dump.h"
#include "refhost/store/sqlite/sqlite_dump.h"
#include "refhost/store/store.h"
#include "refhost/store/store_dump.h"
#include "refhost/store/store_load.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// A run's total is a sum of finite amounts: one that is none (a sum that overflowed, kept by a
// host that let it be recorded) is no total to carry on into another store.
void refuse_a_total_that_is_no_number(const SchemaTable& table, const std::vector<Cell>& row, std::size_t row_number) {
  if (std::string_view(table.name) != "LIQUIDATION_TOTALS") return;
  for (std::size_t c = 0; c < row.size() && c < table.columns.size(); ++c)
    if (row[c].kind == Cell::Kind::amount && !std::isfinite(row[c].amount))
      throw DumpRefused("LIQUIDATION_TOTALS row " + std::to_string(row_number) + " column " + table.columns[c].name +
                        ": a total that is no finite number, which a copy does not carry on");
}

}  // namespace

std::unique_ptr<StoreDump> open_dump(const std::string& location) {
  if (is_server_uri(location)) return open_pg_dump(location);
  return open_sqlite_dump(location);
}

CopyFigures copy_payroll(const std::string& from, const std::string& to) {
  CopyFigures figures;
  MoneySettings money;
  {
    const std::unique_ptr<Store> source = open_store({from, true, {}, {}});
    figures.repairs = source->repairs();
    const std::vector<SchemaGap> gaps = source->schema_gaps();
    if (!gaps.empty())
      throw LoadRefused(shown_location(from) + " is not a database of the host's schema: " + gaps.front().text());
    money = source->read_money_settings();
    // A closed period would be open in the copy, which keeps no records of the closes.
    for (const CloseRecord& close : source->read_history(std::nullopt).closes)
      if (!close.reopened_at)
        throw DumpRefused("PERIODO " + sql_quoted(close.period) + " of " + shown_location(from) +
                          " is closed, and a copy does not carry the records of the closes (it would be open in " +
                          "the copy): reopen it first (cuopr-host reopen), copy, and close it again");
  }
  const std::unique_ptr<StoreLoad> load = begin_load(to, LoadTarget::new_payroll);
  const std::unique_ptr<StoreDump> dump = open_dump(from);
  std::vector<Cell> row;
  for (const auto& table : schema_tables()) {
    // A source of an earlier host has no run records until its first commit: none to copy.
    if (!dump->has_table(table)) continue;
    // A source of an earlier host lacks the columns that later hosts added: the copy has them,
    // NULL, or RESULTS.Payable filled from Valor as the first commit fills it.
    SchemaTable present{table.name, {}, table.key, table.index};
    for (const auto& c : table.columns)
      if (dump->has_column(table, c.name)) present.columns.push_back(c);
    std::vector<std::string> columns;
    for (const auto& c : table.columns) columns.emplace_back(c.name);
    const std::size_t target = load->table(table.name, columns);
    const int valor = column_index(present, "Valor");
    dump->begin(present);
    std::size_t count = 0;
    std::vector<Cell> full(table.columns.size());
    while (dump->next(row)) {
      refuse_a_total_that_is_no_number(present, row, count + 1);
      if (present.columns.size() == table.columns.size()) {
        load->add_row(target, row);
      } else {
        for (std::size_t i = 0, k = 0; i < table.columns.size(); ++i) {
          if (k < present.columns.size() && std::string_view(present.columns[k].name) == table.columns[i].name) {
            full[i] = row[k++];
          } else if (std::string_view(table.name) == "RESULTS" &&
                     std::string_view(table.columns[i].name) == "Payable") {
            const auto payable = valor < 0 ? std::nullopt : payable_minor_units(row[valor].amount, money.decimals);
            if (!payable)
              throw DumpRefused("RESULTS row " + std::to_string(count + 1) +
                                ": its Valor cannot be paid in whole minor units; Payable cannot be filled from it");
            full[i] = Cell::of_whole(*payable);
          } else {
            full[i] = Cell::none();
          }
        }
        load->add_row(target, full);
      }
      ++count;
    }
    figures.rows.emplace_back(table.name, count);
  }
  load->commit();
  return figures;
}

}  // namespace cuopr::refhost
