// cuopr-host copy: a whole payroll from one store into another that holds none, between
// SQLite and PostgreSQL either way: every table of the schema, row by row in the order the
// source keeps them (which the order of ties in LIB.FECHA follows), every value as it is.
// What the target cannot keep exactly is refused, and then nothing is copied: a -0.0 bound
// for SQLite's REAL columns (which keep it as 0), a text with a NUL bound for PostgreSQL. A
// date that SQLite holds as '' is no date, which PostgreSQL holds as NULL.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace cuopr::refhost {

struct CopyFigures {
  std::vector<std::pair<std::string, std::size_t>> rows;  // by table, in the schema's order
  std::vector<std::string> repairs;                       // what opening the source did (Store::repairs)
};

// Throws LoadRefused (the target holds data, or is no store of the schema), DumpRefused (a value
// of the source that cannot be carried exactly), std::runtime_error for anything else.
CopyFigures copy_payroll(const std::string& from, const std::string& to);

}  // namespace cuopr::refhost
