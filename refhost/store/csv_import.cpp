#include "refhost/store/csv_import.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "host/host_records.h"
#include "refhost/session/date_text.h"
#include "refhost/session/lib_layout.h"
#include "refhost/store/csv_reader.h"
#include "refhost/store/data_fault.h"
#include "refhost/store/schema_tables.h"
#include "refhost/store/store.h"
#include "refhost/store/store_load.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

constexpr std::size_t kMostFaultsNamed = 1000;

// The record field that a text column fills, and so its most bytes; 0: no field.
std::uint32_t field_width(const std::string& table, const std::string& column) {
  struct Field {
    const char* table;
    const char* column;
    std::uint32_t width;
  };
  static const Field fields[] = {
      {"MSP", "EMPLEADO", msp::EMPLEADO.width}, {"MSP", "N_PRESTAMO", msp::N_PRESTAMO.width},
      {"MSP", "Clase", msp::Clase.width},       {"MSP", "Base_Dias", msp::Base_Dias.width},
      {"CMP", "CPTO_K", cmp::CPTO_K.width},     {"CMP", "CPTO_I", cmp::CPTO_I.width},
      {"CMP", "CPTO_A", cmp::CPTO_A.width},     {"LIB", "Marca", lib_layout::Marca.width},
  };
  for (const auto& f : fields)
    if (table == f.table && column == f.column) return f.width;
  return 0;
}

struct TypedCell {
  Cell cell;
  std::optional<std::string> problem;
};

TypedCell typed(const SchemaColumn& column, std::uint32_t width, const std::string& text) {
  switch (column.kind) {
    case ColumnKind::text:
      if (text.find('\0') != std::string::npos) return {{}, "text holds a NUL character"};
      if (width > 0 && text.size() > width - 1) return {{}, longer_than_its_field(text.size(), width)};
      return {Cell::of_text(text), {}};
    case ColumnKind::date: {
      if (text.empty()) return {Cell::none(), {}};
      DateBytes date{};
      switch (parse_date_text(text, date)) {
        case DateTextResult::valid: return {Cell::of_date(text), {}};
        case DateTextResult::malformed: return {{}, "not a date of the form 'YYYY-MM-DD'"};
        case DateTextResult::no_such_date: return {{}, "no valid date"};
      }
      return {{}, "no valid date"};
    }
    case ColumnKind::amount: {
      if (text.empty()) return {{}, "an empty cell, not an amount"};
      double value = 0.0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (ec == std::errc::result_out_of_range) return {{}, "amount is not a finite number"};
      if (ec != std::errc{} || end != text.data() + text.size()) return {{}, "a text that is no number"};
      if (!std::isfinite(value)) return {{}, "amount is not a finite number"};
      return {Cell::of_amount(value), {}};
    }
    case ColumnKind::count: {
      std::int64_t value = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
        return {{}, "not a whole number of 64 bits"};
      return {Cell::of_whole(value), {}};
    }
    case ColumnKind::whole: {
      if (text.empty()) return {{}, "an empty cell, not a whole number"};
      std::int64_t value = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (ec == std::errc::result_out_of_range) return {{}, "whole number beyond the LONG range"};
      if (ec != std::errc{} || end != text.data() + text.size()) return {{}, "not a whole number"};
      if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return {{}, "whole number beyond the LONG range"};
      return {Cell::of_whole(value), {}};
    }
  }
  return {{}, "no value"};
}

// The columns whose values no two rows may share: the table's key, and for MSP the loan, which
// the data check reads one row of. Empty: none.
std::vector<const char*> unique_columns(const SchemaTable& table) {
  if (std::string_view(table.name) == "MSP") return {"EMPLEADO", "N_PRESTAMO"};
  return table.key;
}

// A row's key as the store compares it (texts as bytes, numbers by value), or nothing when a
// cell of it holds no value (which no key compares equal).
std::optional<std::string> key_of(const std::vector<int>& key_cells, const std::vector<Cell>& cells) {
  std::string key;
  for (const int k : key_cells) {
    if (k < 0) {
      key += "d;";  // left out of the file: the column's default, the same for every row
      continue;
    }
    const Cell& cell = cells[static_cast<std::size_t>(k)];
    switch (cell.kind) {
      case Cell::Kind::null: return std::nullopt;
      case Cell::Kind::text:
      case Cell::Kind::date:
        key += "t" + std::to_string(cell.text.size()) + ":";
        key += cell.text;
        break;
      case Cell::Kind::amount: {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, cell.amount + 0.0).ptr;  // -0 is 0
        key += "a" + std::string(digits, end);
        break;
      }
      case Cell::Kind::whole: key += "w" + std::to_string(cell.whole); break;
    }
    key += ';';
  }
  return key;
}

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LoadRefused("cannot open " + path + "; nothing was loaded");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return text.str();
}

}  // namespace

std::size_t import_csv(const std::string& location, const std::string& table_name, const std::string& csv_path) {
  const SchemaTable* table = nullptr;
  try {
    table = &schema_table(table_name);
  } catch (const std::invalid_argument& e) {
    throw LoadRefused(std::string(e.what()) + "; nothing was loaded");
  }
  const std::string text = read_whole_file(csv_path);
  CsvReader header_reader(text);
  CsvRow header;
  try {
    if (!header_reader.next(header))
      throw LoadRefused(csv_path + " is empty: its first line names the columns; nothing was loaded");
  } catch (const CsvFault& e) {
    throw ImportRefused({std::string(table->name) + " (" + e.what() + ")"});
  }

  // The header: each column of the table at most once; those left out need a default.
  std::vector<int> columns;
  std::vector<std::string> names;
  for (const auto& name : header.fields) {
    const int c = column_index(*table, name);
    if (c < 0)
      throw LoadRefused(csv_path + ": the table " + table->name + " has no column " + sql_quoted(name) +
                        "; nothing was loaded");
    for (const int earlier : columns)
      if (earlier == c)
        throw LoadRefused(csv_path + ": the column " + sql_quoted(name) + " is named twice; nothing was loaded");
    columns.push_back(c);
    names.emplace_back(table->columns[static_cast<std::size_t>(c)].name);
  }
  // RESULTS of an earlier host, without Payable: each row's filled from its Valor, in the minor
  // unit of the target, as its first commit fills it.
  const auto named_column = [&](const char* name) {
    const int c = column_index(*table, name);
    for (const int k : columns)
      if (k == c) return true;
    return false;
  };
  const bool fill_payable =
      std::string_view(table->name) == "RESULTS" && !named_column("Payable") && named_column("Valor");
  std::size_t valor_field = 0;
  int decimals = kDefaultDecimals;
  if (fill_payable) {
    while (columns[valor_field] != column_index(*table, "Valor")) ++valor_field;
    decimals = open_store({location, true, {}, {}})->read_money_settings().decimals;
    names.emplace_back("Payable");
  }
  for (std::size_t c = 0; c < table->columns.size(); ++c) {
    const SchemaColumn& column = table->columns[c];
    bool named = fill_payable && std::string_view(column.name) == "Payable";
    for (const int k : columns) named = named || k == static_cast<int>(c);
    if (!named && column.not_null && column.default_value == nullptr)
      throw LoadRefused(csv_path + ": no column " + column.name + ", which " + table->name +
                        " needs in every row; nothing was loaded");
  }

  // The cells of the key, by their place in the file (-1: a column left out).
  std::vector<int> key_cells;
  for (const char* name : unique_columns(*table)) {
    const int c = column_index(*table, name);
    int cell = -1;
    for (std::size_t k = 0; k < columns.size(); ++k)
      if (columns[k] == c) cell = static_cast<int>(k);
    key_cells.push_back(cell);
  }

  // Each row typed cell by cell; `load` null: the first pass, which only looks for bad cells
  // and keys held twice.
  std::vector<std::string> faults;
  std::size_t fault_count = 0, loaded = 0;
  const auto fault = [&](std::string what) {
    ++fault_count;
    if (faults.size() < kMostFaultsNamed) faults.push_back(std::move(what));
  };
  std::unordered_map<std::string, std::size_t> key_lines;  // a key: the line of its first row
  const auto pass = [&](StoreLoad* load, std::size_t target) {
    CsvReader reader(text);
    CsvRow row;
    reader.next(row);  // the header
    std::vector<Cell> cells;
    for (;;) {
      try {
        if (!reader.next(row)) break;
      } catch (const CsvFault& e) {
        fault(std::string(table->name) + " (" + e.what() + ")");
        break;  // nothing after it can be read as its writer meant
      }
      if (row.fields.size() == 1 && row.fields[0].empty()) continue;  // a blank line
      const std::string place = std::string(table->name) + " (line " + std::to_string(row.line) + ")";
      if (row.fields.size() != columns.size()) {
        fault(place + ": " + std::to_string(row.fields.size()) + " fields where the header names " +
              std::to_string(columns.size()));
        continue;
      }
      cells.clear();
      for (std::size_t k = 0; k < columns.size(); ++k) {
        const SchemaColumn& column = table->columns[static_cast<std::size_t>(columns[k])];
        const TypedCell t = typed(column, field_width(table->name, column.name), row.fields[k]);
        if (t.problem) fault(place + " " + column.name + " = " + sql_quoted(row.fields[k]) + ": " + *t.problem);
        cells.push_back(t.cell);
      }
      if (load == nullptr && !key_cells.empty()) {
        if (const auto key = key_of(key_cells, cells)) {
          const auto [first, added] = key_lines.try_emplace(*key, row.line);
          if (!added) {
            std::string named;
            for (const char* name : unique_columns(*table)) {
              const int c = column_index(*table, name);
              std::string value = "its default";
              for (std::size_t k = 0; k < columns.size(); ++k)
                if (columns[k] == c) value = sql_quoted(row.fields[k]);
              named += (named.empty() ? "" : ", ") + std::string(name) + " = " + value;
            }
            fault(place + ": " + named + " again, which line " + std::to_string(first->second) +
                  " holds already (no two rows of " + table->name + " share it)");
          }
        }
      }
      if (fill_payable) {
        const auto payable = payable_minor_units(cells[valor_field].amount, decimals);
        if (!payable && cells[valor_field].kind == Cell::Kind::amount) {
          fault(place + " Valor = " + sql_quoted(row.fields[valor_field]) +
                ": cannot be paid in whole minor units, so Payable cannot be filled from it");
        }
        cells.push_back(Cell::of_whole(payable.value_or(0)));
      }
      if (load != nullptr) {
        load->add_row(target, cells);
        ++loaded;
      }
    }
  };
  pass(nullptr, 0);
  if (fault_count > kMostFaultsNamed)
    faults.push_back("... and " + std::to_string(fault_count - kMostFaultsNamed) + " more");
  if (fault_count > 0) throw ImportRefused(std::move(faults));

  const std::unique_ptr<StoreLoad> load = begin_load(location, LoadTarget::empty_tables);
  pass(load.get(), load->table(table->name, names));
  load->commit();
  return loaded;
}

}  // namespace cuopr::refhost
