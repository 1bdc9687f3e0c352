/*
 * Loads CSV files into store tables in two passes over text held in memory: the first checks
 * headers, rows, keys and references and gathers faults, the second converts the rows again and
 * writes them. A FileRead per file carries the column mapping, key lines and references from one
 * step to the next, and Import holds the fault list they share. File faults are thrown before the
 * load begins; those that need the tables' present rows are thrown after it begins but before a
 * row is removed or added. One commit at the end covers all the files.
 */
#include "refhost/store/csv_import.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "refhost/store/csv_reader.h"
#include "refhost/store/import_row_check.h"
#include "refhost/store/schema_tables.h"
#include "refhost/store/store.h"
#include "refhost/store/store_load.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// Bounds the list kept in memory and shown; faults past it are still counted, so the import is
// refused all the same.
constexpr std::size_t kMostFaultsNamed = 1000;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Folds only A to Z, without a locale, so "msp" equals "MSP" while bytes outside ASCII must match
// exactly.
bool same_name(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Columns that the schema gives a default, or lets be NULL, but whose default an import does
// not take for them: it would change what the module computes for the row (a loan without
// its installment deducts nothing; a concept set without its capital concept posts no capital).
// The others left out of a file (an interest period that the module fills in, a charge rate
// of 0, no date of the last interest) mean what their defaults mean.
bool default_changes_the_computation(std::string_view table, std::string_view column) {
  // The lookup is case-sensitive, so callers must pass the names as the schema spells them, as
  // read_header does, and not as the file's header does.
  static const std::set<std::pair<std::string_view, std::string_view>> required = {
      {"TNM", "Divisor"}, {"TNM", "Factor"}, {"TNM", "Dias_Max"}, {"CPR", "F_Ini"},      {"CPR", "F_Fin"},
      {"CMP", "CPTO_K"},  {"CMP", "CPTO_I"}, {"CMP", "CPTO_A"},   {"MSP", "F_Prestamo"}, {"MSP", "Valor"},
      {"MSP", "Clase"},   {"MSP", "I"},      {"MSP", "Cuota"},    {"HSL", "Base"},       {"BALANCES", "Saldo"},
      {"LIB", "FECHA"},   {"LIB", "Valor"},  {"LIB", "Marca"},
  };
  return required.count({table, column}) != 0;
}

// The columns whose values no two rows may share: the table's key, and for MSP the loan, which
// the data check reads one row of. Empty: none.
std::vector<const char*> unique_columns(const SchemaTable& table) {
  // This list drives duplicate detection, the match against the table's rows and the columns that
  // --upsert must name, so a change here alters all three.
  if (std::string_view(table.name) == "MSP") return {"EMPLEADO", "N_PRESTAMO"};
  return table.key;
}

// The other table's key that a column names, as the run looks it up.
struct Reference {
  const char* table;
  const char* column;
  const char* target;
  const char* missing;  // the run's words
};
// Each target is looked up by a key string of one value, so a table can be a target here only if
// unique_columns gives it a single column.
constexpr Reference kReferences[] = {
    {"MSP", "CMP", "CMP", "no such concept set in CMP"},
    {"CPR", "TNM", "TNM", "no such payroll type in TNM"},
};

// Key texts as one string that compares as they do.
std::string key_string(const std::vector<std::string>& texts) {
  // The length before each text keeps the boundaries apart: {"a", "bc"} gives "1:a;2:bc;" and
  // {"ab", "c"} gives "2:ab;1:c;", though both join to "abc".
  std::string key;
  for (const auto& t : texts) key += std::to_string(t.size()) + ":" + t + ";";
  return key;
}

// Binary mode keeps the bytes as they are, so line ends reach CsvReader unchanged. An empty file
// comes back as an empty string, which read_header then refuses.
std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LoadRefused("cannot open " + path + "; nothing was loaded");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return text.str();
}

// Spells the option as a user can type it: a tab by its word, another character in quotes.
std::string delimiter_option(char delimiter) {
  if (delimiter == '\t') return "--delimiter tab";
  return "--delimiter '" + std::string(1, delimiter) + "'";
}

std::string default_text(const SchemaColumn& column) {
  if (column.default_value == nullptr) return column.kind == ColumnKind::date ? "no date" : "NULL";
  return column.default_value;
}

// One file, read and checked.
struct FileRead {
  // Points at the schema's own entry, which has to outlive this object.
  const SchemaTable* table = nullptr;
  std::string path;
  std::string text;
  // A column's index in the schema leads to a field's index in the file; with key_fields and
  // valor_field, it lets rows be read in whatever order the header has.
  std::vector<int> field_of_column;  // each column's field, or -1
  std::vector<int> loaded_fields;    // the fields written, in the order of `names`
  // The columns as the load is told of them. Payable, when filled, comes last and has no entry in
  // loaded_fields, so its cell must be appended after the others.
  std::vector<std::string> names;
  std::vector<int> key_fields;
  // Filled by check_rows and later compared with the table's rows; it stays empty for a table
  // without unique columns.
  std::unordered_map<std::string, std::size_t> keys;            // a key: the line of its row
  std::vector<std::pair<std::size_t, std::string>> references;  // line, value (MSP.CMP, CPR.TNM)
  // RESULTS of an earlier host, without Payable: each row's filled from its Valor, in the minor
  // unit of the target, as its first commit fills it.
  bool fill_payable = false;
  // Set for RESULTS only; it stays -1 when the file has no Valor, and then Payable is not filled
  // either.
  int valor_field = -1;
  int decimals = kDefaultDecimals;
  TableImported result;
};

class Import {
public:
  // Keeps a reference, so the options must outlive this object.
  Import(const ImportOptions& options) : o_(options) {}

  void fault(std::string what) {
    // Counted before the limit is applied, so that the closing "and N more" is right: 1005 faults
    // give 1000 named and "... and 5 more".
    ++fault_count_;
    if (faults_.size() < kMostFaultsNamed) faults_.push_back(std::move(what));
  }
  // Does nothing when there are no faults, so it can stand as a gate after each stage. When it
  // throws, the list is moved into the exception.
  void throw_faults() {
    if (fault_count_ == 0) return;
    if (fault_count_ > kMostFaultsNamed)
      faults_.push_back("... and " + std::to_string(fault_count_ - kMostFaultsNamed) + " more");
    throw ImportRefused(std::move(faults_));
  }
  std::vector<std::string>& faults() { return faults_; }
  std::size_t fault_count() const { return fault_count_; }

  void read_header(FileRead& f);
  void check_rows(FileRead& f);
  // Calls each(line, fields) for every row that is not empty; false when a fault stopped it.
  template <typename Each>
  bool rows(const FileRead& f, Each each);

private:
  const ImportOptions& o_;
  std::vector<std::string> faults_;
  std::size_t fault_count_ = 0;
};

// Maps the header onto the schema. A header that cannot be used throws at once; missing columns
// are only recorded as faults, so that they are reported together with the faults of the rows.
void Import::read_header(FileRead& f) {
  const SchemaTable& table = *f.table;
  CsvReader reader(f.text, o_.delimiter);
  CsvRow header;
  try {
    if (!reader.next(header))
      throw LoadRefused(f.path + " is empty: its first line names the columns; nothing was loaded");
  } catch (const CsvFault& e) {
    throw ImportRefused({std::string(table.name) + " (" + e.what() + ")"});
  }
  // A header of one field that another delimiter splits: the file was written with that one.
  if (header.fields.size() == 1 && column_index(table, header.fields[0]) < 0) {
    for (const char other : {',', ';', '\t'}) {
      if (other == o_.delimiter || header.fields[0].find(other) == std::string::npos) continue;
      throw LoadRefused(f.path + ": its first line splits on " +
                        (other == '\t' ? std::string("tabs") : "'" + std::string(1, other) + "'") + ", not on " +
                        (o_.delimiter == '\t' ? std::string("tabs") : "'" + std::string(1, o_.delimiter) + "'") +
                        ": import it with " + delimiter_option(other) + "; nothing was loaded");
    }
  }

  // Sized by the schema, not by the file; -1 stays for each column that the header does not name.
  f.field_of_column.assign(table.columns.size(), -1);
  for (std::size_t k = 0; k < header.fields.size(); ++k) {
    const std::string& name = header.fields[k];
    const bool ignored = std::any_of(o_.ignore_columns.begin(), o_.ignore_columns.end(),
                                     [&](const std::string& i) { return same_name(i, name); });
    const int c = column_index(table, name);
    // Only columns that the table lacks may be ignored. Otherwise a schema column could be dropped
    // unnoticed and its default loaded in place of the file's values.
    if (ignored && c >= 0)
      throw LoadRefused(f.path + ": " + sql_text_shown(name) + " is a column of " + table.name +
                        ", which --ignore-columns does not leave out; nothing was loaded");
    if (ignored) continue;
    if (c < 0)
      throw LoadRefused(f.path + ": the table " + table.name + " has no column " + sql_text_shown(name) +
                        " (--ignore-columns leaves out a column that the table has not); nothing was loaded");
    // The slot belongs to the schema's column, so two header spellings that column_index resolves
    // to the same column collide here.
    if (f.field_of_column[static_cast<std::size_t>(c)] >= 0)
      throw LoadRefused(f.path + ": the column " + sql_text_shown(name) + " is named twice; nothing was loaded");
    // These three are updated together: the mapping is by column, while loaded_fields and names
    // grow in the file's order and must stay parallel.
    f.field_of_column[static_cast<std::size_t>(c)] = static_cast<int>(k);
    f.loaded_fields.push_back(static_cast<int>(k));
    f.names.emplace_back(table.columns[static_cast<std::size_t>(c)].name);
  }
  if (std::string_view(table.name) == "RESULTS") {
    const int payable = f.field_of_column[static_cast<std::size_t>(column_index(table, "Payable"))];
    f.valor_field = f.field_of_column[static_cast<std::size_t>(column_index(table, "Valor"))];
    // A file that brings its own Payable is loaded with it; only without one, and with a Valor to
    // derive it from, is the column filled.
    f.fill_payable = payable < 0 && f.valor_field >= 0;
    if (f.fill_payable) f.names.emplace_back("Payable");
  }
  std::vector<std::string> missing;
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    if (f.field_of_column[c] >= 0) continue;
    // Payable counts as supplied here, so it is neither a missing column nor listed among the
    // defaults filled.
    if (f.fill_payable && std::string_view(table.columns[c].name) == "Payable") continue;
    const SchemaColumn& column = table.columns[c];
    // The order of the cases matters: a column that cannot be NULL and has no default is missing
    // outright; one with a default is refused only if that default changes the result; what is
    // left is reported to the user as filled.
    if (column.not_null && column.default_value == nullptr)
      missing.push_back(std::string(table.name) + " (line 1): no column " + column.name + ", which every row of " +
                        table.name + " needs");
    else if (default_changes_the_computation(table.name, column.name))
      missing.push_back(std::string(table.name) + " (line 1): no column " + column.name + ", which every row of " +
                        table.name + " needs (its default, " + default_text(column) +
                        ", would change what the module computes)");
    else
      f.result.defaults_filled.push_back(std::string(column.name) + " = " + default_text(column));
  }
  for (auto& m : missing) fault(std::move(m));
  // Runs after the mapping is complete. A key column that the file lacks gives -1, and check_rows
  // then records no keys for the file.
  for (const char* name : unique_columns(table))
    f.key_fields.push_back(f.field_of_column[static_cast<std::size_t>(column_index(table, name))]);
}

template <typename Each>
bool Import::rows(const FileRead& f, Each each) {
  // Starts from the beginning of the text on each call, so the checking, period and writing passes
  // see the same rows. The header can be skipped without a try because read_header has already
  // parsed it.
  CsvReader reader(f.text, o_.delimiter);
  CsvRow row;
  reader.next(row);  // the header
  for (;;) {
    try {
      if (!reader.next(row)) return true;
    } catch (const CsvFault& e) {
      // Ends this file only; the rows of the other files are still checked, and their faults join
      // the same list.
      fault(std::string(f.table->name) + " (" + e.what() + ")");
      return false;  // nothing after it can be read as its writer meant
    }
    // A line such as ",,," counts as empty too. It is passed on as a null pointer, so each
    // callback must test for that before it reads fields.
    if (std::all_of(row.fields.begin(), row.fields.end(), [](const std::string& s) { return s.empty(); })) {
      each(row.line, nullptr);
      continue;
    }
    each(row.line, &row.fields);
  }
}

// Collects faults and fills keys and references without touching the store. A row with a bad cell
// still has its key recorded, so a later repeat of that key is reported as well.
void Import::check_rows(FileRead& f) {
  const SchemaTable& table = *f.table;
  std::vector<std::string> row_faults;
  ImportRowCheck check(table, f.field_of_column, CellReading{o_.decimal_comma}, row_faults);
  // Stays -1 both for a table that refers to no other and for a file that lacks the referring
  // column; no references are collected then.
  const int reference_field = [&] {
    for (const auto& r : kReferences)
      if (std::string_view(r.table) == table.name)
        return f.field_of_column[static_cast<std::size_t>(column_index(table, r.column))];
    return -1;
  }();
  // Counts ignored columns too, since every row still carries a field for them.
  const std::size_t header_fields = [&] {
    CsvReader reader(f.text, o_.delimiter);
    CsvRow header;
    reader.next(header);
    return header.fields.size();
  }();
  // Counting newlines gives a cheap estimate of the rows and saves rehashing; newlines inside
  // quoted fields only make it larger.
  if (!f.key_fields.empty()) f.keys.reserve(static_cast<std::size_t>(std::count(f.text.begin(), f.text.end(), '\n')));
  rows(f, [&](std::size_t line, const std::vector<std::string>* fields) {
    if (fields == nullptr) {
      ++f.result.empty_lines;
      return;
    }
    const std::string place = std::string(table.name) + " (line " + std::to_string(line) + ")";
    // Has to come before any field is picked by index: the indexes come from the header, and a
    // shorter row would not have them. Such a row also records no key or reference.
    if (fields->size() != header_fields) {
      fault(place + ": " + std::to_string(fields->size()) + " fields where the header names " +
            std::to_string(header_fields));
      return;
    }
    // The checker appends to this vector through the reference it was given, so it is emptied
    // before each row, or earlier faults would be reported again.
    row_faults.clear();
    check.check(line, *fields);
    for (auto& rf : row_faults) fault(std::move(rf));
    if (f.fill_payable) {
      // Only a Valor that was read as an amount is tested. Refusing here an amount without a whole
      // number of minor units lets the writing pass convert without a check of its own.
      const Cell& valor = check.field_cells()[static_cast<std::size_t>(f.valor_field)];
      if (valor.kind == Cell::Kind::amount && !payable_minor_units(valor.amount, f.decimals))
        fault(place + " Valor = " + sql_text_shown((*fields)[static_cast<std::size_t>(f.valor_field)]) +
              ": cannot be paid in whole minor units, so Payable cannot be filled from it");
    }
    if (reference_field >= 0) f.references.emplace_back(line, (*fields)[static_cast<std::size_t>(reference_field)]);
    // With part of the key absent, rows could look alike without being so; the comparison is left
    // out.
    if (f.key_fields.empty() || std::find(f.key_fields.begin(), f.key_fields.end(), -1) != f.key_fields.end()) return;
    // The key as the store compares it: texts as bytes, whole numbers by value.
    std::vector<std::string> texts;
    for (const int k : f.key_fields) {
      const Cell& cell = check.field_cells()[static_cast<std::size_t>(k)];
      // Two spellings that read as the same whole number become one text, so they are caught as
      // duplicates.
      texts.push_back(cell.kind == Cell::Kind::whole ? std::to_string(cell.whole)
                                                     : (*fields)[static_cast<std::size_t>(k)]);
    }
    const auto [first, added] = f.keys.try_emplace(key_string(texts), line);
    if (added) return;
    std::string named;
    const auto columns = unique_columns(table);
    for (std::size_t i = 0; i < columns.size(); ++i)
      named += (i == 0 ? "" : ", ") + std::string(columns[i]) + " = " + sql_text_shown(texts[i]);
    fault(place + ": " + named + " again, which line " + std::to_string(first->second) +
          " holds already (no two rows of " + table.name + " share it)");
  });
}

// The texts must be in the order of unique_columns, one for each column.
std::string key_named(const SchemaTable& table, const std::vector<std::string>& texts) {
  std::string named;
  const auto columns = unique_columns(table);
  for (std::size_t i = 0; i < columns.size(); ++i)
    named += (i == 0 ? "" : ", ") + std::string(columns[i]) + " " + sql_text_shown(texts[i]);
  return named;
}

}  // namespace

// The directory gives its entries in no fixed order, which does no harm, as import_csv_files sorts
// by the schema.
std::vector<ImportFile> folder_files(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) throw LoadRefused("cannot read the folder " + folder + ": " + error.message() + "; nothing was loaded");
  std::vector<ImportFile> files;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) throw LoadRefused("cannot read the folder " + folder + ": " + error.message() + "; nothing was loaded");
    const fs::path& path = it->path();
    // Files with another extension are passed over in silence, while a .csv file whose stem is no
    // table refuses the whole folder.
    if (!same_name(path.extension().string(), ".csv")) continue;
    const std::string stem = path.stem().string();
    try {
      // An unknown name surfaces as std::invalid_argument, turned below into a refusal that names
      // the file. The schema's spelling is what is compared and stored, so LIB.csv and lib.CSV
      // count as two files of one table.
      const SchemaTable& table = schema_table(stem);
      for (const auto& earlier : files)
        if (earlier.table == table.name)
          throw LoadRefused(folder + " holds two files of the table " + table.name + ": " + earlier.path + " and " +
                            path.string() + "; nothing was loaded");
      files.push_back({table.name, path.string()});
    } catch (const std::invalid_argument&) {
      throw LoadRefused(path.string() +
                        " names no table of the host's schema (the folder's files are TABLE.csv); "
                        "nothing was loaded");
    }
  }
  if (files.empty()) throw LoadRefused(folder + " holds no TABLE.csv file; nothing was loaded");
  return files;
}

std::vector<TableImported> import_csv_files(const std::string& location, std::vector<ImportFile> files,
                                            const ImportOptions& o) {
  // In the order of the schema's tables: each key before the rows that name it.
  std::vector<FileRead> reads;
  // The schema's tables form the outer loop, so the order in which the caller lists the files does
  // not matter.
  for (const auto& table : schema_tables())
    for (const auto& file : files)
      if (same_name(file.table, table.name)) {
        FileRead f;
        f.table = &table;
        f.path = file.path;
        f.result.table = table.name;
        f.result.path = file.path;
        reads.push_back(std::move(f));
      }
  // A file whose table matched nothing above has left no entry with its path.
  for (const auto& file : files)
    if (std::none_of(reads.begin(), reads.end(), [&](const FileRead& f) { return f.path == file.path; }))
      throw LoadRefused("no table " + file.table + " in the host's schema; nothing was loaded");

  // Settled from names alone, before a file is opened. The same --upsert list is held against
  // every file's table, so one import can upsert only tables that share that key.
  if (o.mode == ImportMode::upsert) {
    for (const auto& f : reads) {
      const auto key = unique_columns(*f.table);
      std::string key_text;
      for (const char* k : key) key_text += (key_text.empty() ? "" : ",") + std::string(k);
      if (key.empty())
        throw LoadRefused(std::string("the table ") + f.table->name +
                          " has no key that a row could be matched by: import it with --append or --replace; nothing "
                          "was loaded");
      // Equal sizes and every key column found make the two lists the same set, in whatever order
      // or case: "n_prestamo, EMPLEADO" will do for MSP, "EMPLEADO" alone will not.
      const bool same = o.upsert_key.size() == key.size() && std::all_of(key.begin(), key.end(), [&](const char* k) {
                          return std::any_of(o.upsert_key.begin(), o.upsert_key.end(),
                                             [&](const std::string& u) { return same_name(u, k); });
                        });
      if (!same)
        throw LoadRefused(std::string("--upsert names the key by which the rows of ") + f.table->name +
                          " are matched: " + key_text + "; nothing was loaded");
    }
  }

  Import import(o);
  for (auto& f : reads) {
    f.text = read_whole_file(f.path);
    // Left in place, the mark's three bytes would become part of the first column's name, which
    // would then match no column.
    if (std::string_view(f.text).starts_with(kByteOrderMark)) f.text.erase(0, kByteOrderMark.size());
    // These are the two byte orders of the UTF-16 mark; caught here, the user is told the encoding
    // rather than that a column is unknown.
    if (f.text.starts_with("\xFF\xFE") || f.text.starts_with("\xFE\xFF"))
      throw LoadRefused(f.path +
                        " is UTF-16 text (a spreadsheet's \"Unicode text\"): save it as CSV, in UTF-8 or the "
                        "host's code page; nothing was loaded");
    import.read_header(f);
    // Must follow read_header, which decides fill_payable, and precede check_rows, which uses the
    // decimals. The store is opened at this point only if a file needs them.
    if (f.fill_payable) f.decimals = open_store({location, true, {}, {}})->read_money_settings().decimals;
  }
  // A name need be in only one file's header, since the list serves all the files; one found in
  // none is refused, so that a misspelling does not pass unnoticed.
  for (const auto& name : o.ignore_columns) {
    bool held = false;
    for (const auto& f : reads) {
      CsvReader reader(f.text, o.delimiter);
      CsvRow header;
      reader.next(header);
      held = held || std::any_of(header.fields.begin(), header.fields.end(),
                                 [&](const std::string& h) { return same_name(h, name); });
    }
    if (!held)
      throw LoadRefused("--ignore-columns names " + sql_text_shown(name) +
                        ", which no header of the files holds; nothing was loaded");
  }
  // All the files are checked before the load begins, so the tables are not held while long files
  // are parsed, and one refusal names the faults of every file.
  for (auto& f : reads) import.check_rows(f);
  import.throw_faults();

  // From here on no other connection writes to the tables until the import ends.
  const std::unique_ptr<StoreLoad> load =
      begin_load(location, o.mode == ImportMode::into_empty ? LoadTarget::empty_tables : LoadTarget::tables_with_rows,
                 o.lock_wait);
  // Parallel to reads: ids[i] is the load's handle for that file's table, and names fixes the
  // order in which add_row must be given its cells.
  std::vector<std::size_t> ids;
  for (auto& f : reads) ids.push_back(load->table(f.table->name, f.names));

  // A closed period's rows stay as its close left them: no file may add, replace or take out
  // rows of RESULTS or CPR that name it.
  for (auto& f : reads) {
    const std::string_view name = f.table->name;
    if (name != "RESULTS" && name != "CPR") continue;
    // A set, so that the store is asked about each period once, however many rows name it.
    std::set<std::string> periods;
    const int field = f.field_of_column[static_cast<std::size_t>(column_index(*f.table, "PERIODO"))];
    if (field >= 0)
      import.rows(f, [&](std::size_t, const std::vector<std::string>* fields) {
        if (fields != nullptr) periods.insert((*fields)[static_cast<std::size_t>(field)]);
  });
  // Replacing also takes out rows that the file does not mention: a file of period P2 alone would
  // remove the rows of a closed P1, so the table's own periods are checked too.
  if (o.mode == ImportMode::replace)
    for (auto& texts : load->rows_of(f.table->name, {"PERIODO"})) periods.insert(std::move(texts[0]));
  for (const auto& period : periods)
    if (load->period_closed(period))
      throw StorePeriodClosed(f.path + ": PERIODO " + sql_text_shown(period) + " is closed, and " + f.table->name +
                              " keeps its rows as the close left them: reopen it first (cuopr-host "
                              "reopen --db DB --period P); nothing was imported");
}

// Each file's keys against the table's rows.
std::vector<std::vector<std::vector<std::string>>> replaced(reads.size());  // upsert: keys the table holds
// The concept sets and payroll types that the tables will hold.
std::map<std::string, std::unordered_set<std::string>> keys_after;
const auto key_columns = [](const SchemaTable& t) {
  std::vector<std::string> columns;
  for (const char* k : unique_columns(t)) columns.emplace_back(k);
  return columns;
};
// Gathers the keys that referring rows may use and, for append and upsert, compares the file's
// keys with the rows that the table holds.
for (std::size_t i = 0; i < reads.size(); ++i) {
  FileRead& f = reads[i];
  const bool looked_up = std::any_of(std::begin(kReferences), std::end(kReferences),
                                     [&](const Reference& r) { return r.target == std::string_view(f.table->name); });
  // Somewhere for the reference below to bind when no table refers to this one; nothing is put in
  // it.
  std::unordered_set<std::string> unnamed;
  std::unordered_set<std::string>& after = looked_up ? keys_after[f.table->name] : unnamed;
  if (looked_up)
    for (const auto& [key, row] : f.keys) after.insert(key);
  // In the other two modes no present row stays beside the file's rows: the table is either
  // required to be empty or cleared first.
  if (o.mode != ImportMode::append && o.mode != ImportMode::upsert) continue;
  if (f.keys.empty()) continue;
  std::map<std::size_t, std::string> held;  // by the file's lines, whatever order the store gives its rows in
  for (auto& texts : load->rows_of(f.table->name, key_columns(*f.table))) {
    // Built before the texts are moved away below. It matches a file's key only if the store gives
    // whole numbers in the same plain decimal form that check_rows uses.
    const std::string key = key_string(texts);
    if (looked_up) after.insert(key);
    const auto found = f.keys.find(key);
    if (found == f.keys.end()) continue;
    if (o.mode == ImportMode::upsert) {
      // An upsert takes a held key as a row to remove before the new one is added, where append
      // treats it as a fault.
      replaced[i].push_back(std::move(texts));
      continue;
    }
    std::string named;
    const auto columns = unique_columns(*f.table);
    for (std::size_t c = 0; c < columns.size(); ++c)
      named += (c == 0 ? "" : ", ") + std::string(columns[c]) + " = " + sql_text_shown(texts[c]);
    held.emplace(found->second, std::string(f.table->name) + " (line " + std::to_string(found->second) + "): " + named +
                                    " is a row of " + f.table->name +
                                    " already (--append adds new rows only; --upsert replaces rows by their "
                                    "key)");
  }
  // The map goes by line number, so these faults come out in the order of the file.
  for (auto& [line, what] : held) import.fault(std::move(what));
}
// The concept sets and payroll types that rows name, as the run looks them up.
const auto in_import = [&](const char* table) {
  return std::find_if(reads.begin(), reads.end(),
                      [&](const FileRead& f) { return f.table->name == std::string_view(table); });
};
for (const auto& ref : kReferences) {
  const auto target = in_import(ref.target);
  const auto source = in_import(ref.table);
  // When the target is replaced, only the file's keys will remain, so the table's present keys
  // must not be counted as available.
  const bool target_replaced = target != reads.end() && o.mode == ImportMode::replace;
  // Nothing can break if no imported row names a target and none of the target's keys are taken
  // out.
  if (source == reads.end() && !target_replaced) continue;
  std::unordered_set<std::string>& after = keys_after[ref.target];
  // Covers a source imported without its target: loans loaded alone are checked against the
  // concept sets already in CMP. Keys that an append or upsert has collected before are simply
  // inserted again.
  if (!target_replaced)
    for (const auto& texts : load->rows_of(ref.target, key_columns(schema_table(ref.target))))
      after.insert(key_string(texts));
  if (source != reads.end())
    for (const auto& [line, value] : source->references)
      if (after.count(key_string({value})) == 0)
        import.fault(std::string(ref.table) + " (line " + std::to_string(line) + ") " + ref.column + " = " +
                     sql_text_shown(value) + ": " + ref.missing);
  // Rows that stay in the table and name a key that the import takes out.
  if (target_replaced && source == reads.end()) {
    const SchemaTable& table = schema_table(ref.table);
    std::vector<std::string> columns = key_columns(table);
    // Put last, so that below the value is taken from the back, and what remains after pop_back is
    // the key that key_named expects.
    columns.emplace_back(ref.column);
    // An example: CMP holds A and B, and the file that replaces it holds only A. Each loan in MSP
    // that still names B is then a fault. If MSP is imported too, its present rows go as well, and
    // only the file's references count.
    std::set<std::string> lost;  // in byte order, whatever order the store gives its rows in
    for (auto& texts : load->rows_of(ref.table, columns)) {
      const std::string value = texts.back();
      texts.pop_back();
      if (after.count(key_string({value})) == 0)
        lost.insert(std::string(ref.table) + " (" + key_named(table, texts) + ") " + ref.column + " = " +
                    sql_text_shown(value) + ": " + ref.missing + " once the import replaces the rows of " + ref.target);
    }
    for (const auto& what : lost) import.fault(what);
  }
}
import.throw_faults();

std::vector<TableImported> done;
// Goes in the order of the schema, so a table that others refer to has its rows before theirs, and
// within one table the removal comes before the additions, so that old and new rows of one key do
// not meet.
for (std::size_t i = 0; i < reads.size(); ++i) {
  FileRead& f = reads[i];
  if (o.mode == ImportMode::replace) f.result.rows_removed = load->remove_rows(f.table->name, {}, {});
  // Removes just the rows whose keys the file brings again. Without a match the call is left out
  // and rows_removed stays 0.
  if (o.mode == ImportMode::upsert && !replaced[i].empty())
    f.result.rows_removed = load->remove_rows(f.table->name, key_columns(*f.table), replaced[i]);
  std::vector<std::string> row_faults;
  // Rows are converted a second time instead of keeping every cell from the first pass, which
  // would hold each file in memory twice over.
  ImportRowCheck check(*f.table, f.field_of_column, CellReading{o.decimal_comma}, row_faults);
  std::vector<Cell> cells;
    import.rows(f, [&](std::size_t line, const std::vector<std::string>* fields) {
      if (fields == nullptr) return;
    // Every row has passed this same check before, so a failure here is unexpected; the exception
    // leaves before commit is reached.
    if (!check.check(line, *fields))
      throw std::runtime_error(f.path + " changed while it was imported (line " + std::to_string(line) + ")");
    cells.clear();
    // Follows loaded_fields, so the cells line up with the names that the load was given.
    for (const int k : f.loaded_fields) cells.push_back(check.field_cells()[static_cast<std::size_t>(k)]);
    if (f.fill_payable) {
      const Cell& valor = check.field_cells()[static_cast<std::size_t>(f.valor_field)];
      // Comes last, as Payable does in names. With 2 decimals a Valor of 12.34 is stored as 1234.
      // The 0 does not stand in for an amount that cannot be paid, as check_rows has refused
      // those.
      cells.push_back(Cell::of_whole(payable_minor_units(valor.amount, f.decimals).value_or(0)));
    }
    load->add_row(ids[i], cells);
    ++f.result.rows_added;
});
done.push_back(f.result);
}  // namespace cuopr::refhost
// Reached only when every row of every file has been added. The counts are returned after it, so a
// caller does not get them for an import that failed to commit.
load->commit();
return done;
}  // namespace cuopr::refhost

}  // namespace cuopr::refhost
