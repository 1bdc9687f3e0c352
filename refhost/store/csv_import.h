// cuopr-host import: CSV files into tables of a store of the schema, on either engine, in one
// transaction. The first row of a file names the columns (those of the schema's table, in any
// order, ASCII case ignored; a byte-order mark before it is taken off; the columns named by
// --ignore-columns are left out). A column whose default would change what the module
// computes (MSP's Cuota and Clase, say) must be there; another column left out takes its
// default, and the import says which it filled. The file is read strictly
// (refhost/store/csv_reader.h): a field that is not written as CSV writes it is a fault at its
// line and column, and nothing after it is read. Every row is checked as the run's data check
// checks it (refhost/store/import_row_check.h); two rows of one key (the table's key; for MSP,
// the loan) are named by their lines, and so are a key that --append finds in the table and a
// concept set or payroll type that the data would lack. Every fault is named, with its line and
// column, and then nothing is written.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "refhost/store/store.h"

namespace cuopr::refhost {

// The faults of the files, each as the data check names a fault:
// "LIB (line 3) Valor = 'twelve': a text that is no number",
// "LIB (line 4, column 7: a quote inside a field that is not in quotes ...)",
// "HSL (line 5): EMPLEADO = 'E01' again, which line 2 holds already (...)".
class ImportRefused : public std::runtime_error {
public:
  explicit ImportRefused(std::vector<std::string> faults)
      : std::runtime_error(std::to_string(faults.size()) + (faults.size() == 1 ? " fault" : " faults")),
        faults_(std::move(faults)) {}
  const std::vector<std::string>& faults() const { return faults_; }

private:
  std::vector<std::string> faults_;
};

enum class ImportMode {
  into_empty,  // the table must hold no rows
  append,      // rows added; a key that the table holds is a fault
  replace,     // the table's rows replaced by the file's
  upsert,      // a row of a key that the table holds replaces it; the others are added
};

struct ImportOptions {
  ImportMode mode = ImportMode::into_empty;
  std::vector<std::string> upsert_key;  // the columns of the table's key, as --upsert names them
  char delimiter = ',';
  bool decimal_comma = false;
  std::vector<std::string> ignore_columns;
  LockWait lock_wait = {};
};

struct ImportFile {
  std::string table;
  std::string path;
};

struct TableImported {
  std::string table;  // as the schema names it
  std::string path;
  std::size_t rows_added = 0;
  std::size_t rows_removed = 0;  // of the table: all of them (replace), or those of the file's keys (upsert)
  std::size_t empty_lines = 0;   // lines without a character, or with delimiters only
  std::vector<std::string> defaults_filled;  // "Valor_P = 0", "F_Ult_Int = no date"
};

// Every TABLE.csv of a folder (the name of a table of the schema, ASCII case ignored). Throws
// LoadRefused for a folder that cannot be read, holds none, or a .csv file that names no table.
std::vector<ImportFile> folder_files(const std::string& folder);

// Loads the files in the order that the keys need (a payroll type before its periods, a concept
// set before its loans). Throws ImportRefused (faults of the data), LoadRefused (a file or a
// store that will not do: a header that names no column of the table, a table that holds rows
// without a mode, a store not of the schema), StoreLocked (a lock not had within the wait),
// std::runtime_error (the file or the store cannot be read or written).
std::vector<TableImported> import_csv_files(const std::string& location, std::vector<ImportFile> files,
                                            const ImportOptions& options);

}  // namespace cuopr::refhost
