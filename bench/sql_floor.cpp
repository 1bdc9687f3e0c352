// The floor of a liquidation: the very same LIB statements that the module hands over, one per
// loan in loan order, run on the same database with the SQLite C API and nothing else.
//   sql_floor DB text    each statement prepared from its text, as the module's text
//   sql_floor DB bound   the limit: one statement with bound parameters, run for every loan
// Prints loans, movement rows and the total of Valor - Abono read, so that the work cannot be
// skipped.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string literal(const unsigned char* text) {
  std::string out = "'";
  for (const unsigned char* p = text; p && *p; ++p) {
    if (*p == '\'') out.push_back('\'');
    out.push_back(static_cast<char>(*p));
  }
  out.push_back('\'');
  return out;
}

void read_rows(sqlite3_stmt* stmt, long& rows, double& total) {
  const int count = sqlite3_column_count(stmt);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    ++rows;
    // Every column of the row is read, as the host fills the LIB buffer from all of them.
    for (int c = 0; c < count; ++c)
      if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) (void)sqlite3_column_text(stmt, c);
    total += sqlite3_column_double(stmt, 3) - sqlite3_column_double(stmt, 4);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "text") != 0 && std::strcmp(argv[2], "bound") != 0)) {
    std::fprintf(stderr, "usage: sql_floor DB text|bound\n");
    return 2;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> loans;
  sqlite3_stmt* list = nullptr;
  sqlite3_prepare_v2(db, "SELECT EMPLEADO, N_PRESTAMO FROM MSP ORDER BY EMPLEADO, N_PRESTAMO", -1, &list, nullptr);
  while (sqlite3_step(list) == SQLITE_ROW)
    loans.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)),
                       reinterpret_cast<const char*>(sqlite3_column_text(list, 1)));
  sqlite3_finalize(list);

  const auto start = std::chrono::steady_clock::now();
  long rows = 0;
  double total = 0.0;
  if (std::strcmp(argv[2], "text") == 0) {
    for (const auto& [employee, loan] : loans) {
      const std::string sql =
          "Select * from LIB  WHERE  LIB.EMPLEADO = " +
          literal(reinterpret_cast<const unsigned char*>(employee.c_str())) +
          " AND  LIB.N_PRESTAMO = " + literal(reinterpret_cast<const unsigned char*>(loan.c_str())) +
          " ORDER BY LIB.FECHA";
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) return 1;
      read_rows(stmt, rows, total);
      sqlite3_finalize(stmt);
    }
  } else {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "Select * from LIB  WHERE  LIB.EMPLEADO = ?1 AND  LIB.N_PRESTAMO = ?2 ORDER BY LIB.FECHA",
                       -1, &stmt, nullptr);
    for (const auto& [employee, loan] : loans) {
      sqlite3_reset(stmt);
      sqlite3_bind_text(stmt, 1, employee.data(), static_cast<int>(employee.size()), SQLITE_STATIC);
      sqlite3_bind_text(stmt, 2, loan.data(), static_cast<int>(loan.size()), SQLITE_STATIC);
      read_rows(stmt, rows, total);
    }
    sqlite3_finalize(stmt);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %zu loans, %ld rows, total %.2f, %.3f s\n", argv[2], loans.size(), rows, total, seconds);
  sqlite3_close(db);
  return 0;
}
