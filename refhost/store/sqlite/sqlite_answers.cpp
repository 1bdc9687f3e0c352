#include "refhost/store/sqlite/sqlite_answers.h"

#include "refhost/session/lib_layout.h"

namespace cuopr::refhost {
namespace {

std::string driver_error_text(int code) { return "SQLite error " + std::to_string(code) + ": " + sqlite3_errstr(code); }

enum LibColumn { kEmpleado, kPrestamo, kFecha, kValor, kAbono, kMarca };
constexpr const char* kLibColumnNames[] = {"EMPLEADO", "N_PRESTAMO", "FECHA", "Valor", "Abono", "Marca"};

}  // namespace

SqliteAnswers::SqliteAnswers(sqlite3* db)
    : db_(db),
      salary_(db, "SELECT Base FROM HSL WHERE EMPLEADO = ?1"),
      balance_(db, "SELECT Saldo FROM BALANCES WHERE EMPLEADO = ?1 AND N_PRESTAMO = ?2 AND CONCEPTO = ?3") {}

SqliteAnswers::~SqliteAnswers() {
  finish_lib_statement();
  for (auto& [text, cached] : lib_cache_) sqlite3_finalize(cached.stmt);
}

std::optional<double> SqliteAnswers::salary_base(std::string_view employee) {
  salary_.reset();
  salary_.bind(1, employee);
  if (!salary_.step()) return std::nullopt;
  return column_amount(salary_.get(), 0);
}

void SqliteAnswers::load_settings() {
  settings_loaded_ = true;
  Statement variables(db_, "SELECT CONCEPTO, NOMBRE, VALOR FROM VARIABLES");
  while (variables.step())
    variables_[std::string(column_text(variables.get(), 0))][std::string(column_text(variables.get(), 1))] =
        column_text(variables.get(), 2);
  Statement system(db_, "SELECT NOMBRE, VALOR FROM SYSTEM_VARIABLES");
  while (system.step()) system_variables_[std::string(column_text(system.get(), 0))] = column_text(system.get(), 1);
}

std::string SqliteAnswers::variable(std::string_view concept_code, std::string_view name) {
  if (!settings_loaded_) load_settings();
  const auto by_concept = variables_.find(concept_code);
  if (by_concept == variables_.end()) return {};
  const auto found = by_concept->second.find(name);
  return found == by_concept->second.end() ? std::string() : found->second;
}

std::optional<std::string> SqliteAnswers::system_variable(std::string_view name) {
  if (!settings_loaded_) load_settings();
  const auto found = system_variables_.find(name);
  if (found == system_variables_.end()) return std::nullopt;
  return found->second;
}

double SqliteAnswers::balance(std::string_view employee, std::string_view loan, std::string_view concept_code) {
  balance_.reset();
  balance_.bind(1, employee).bind(2, loan).bind(3, concept_code);
  if (!balance_.step()) return 0.0;
  return column_amount(balance_.get(), 0);
}

void SqliteAnswers::finish_lib_statement() {
  if (lib_cached_)
    sqlite3_reset(lib_.stmt);
  else
    sqlite3_finalize(lib_.stmt);
  lib_ = {};
  lib_cached_ = false;
}

bool SqliteAnswers::prepare_lib(std::string_view text, LibStatement& out, std::string& error,
                                std::string& driver_error) {
  const char* tail = nullptr;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, text.data(), static_cast<int>(text.size()), &stmt, &tail) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    driver_error = driver_error_text(sqlite3_errcode(db_));
    sqlite3_finalize(stmt);
    return false;
  }
  // The file serves queries only: one statement that changes nothing.
  const std::string_view rest(tail, static_cast<std::size_t>(text.data() + text.size() - tail));
  const bool single = rest.find_first_not_of(" \t\r\n;") == std::string_view::npos;
  if (stmt == nullptr || !single || !sqlite3_stmt_readonly(stmt)) {
    error = "LIB runs a single query only";
    driver_error = driver_error_text(SQLITE_AUTH);
    sqlite3_finalize(stmt);
    return false;
  }
  out.stmt = stmt;
  const int count = sqlite3_column_count(stmt);
  for (int c = 0; c < 6; ++c) {
    out.columns[c] = -1;
    for (int i = 0; i < count; ++i)
      if (sqlite3_stricmp(sqlite3_column_name(stmt, i), kLibColumnNames[c]) == 0) out.columns[c] = i;
  }
  return true;
}

// A statement that differs from an earlier one only in its string literals runs on the earlier
// one's prepared statement with the literals bound: the same query with the same values, and
// no new preparation. A text whose literals cannot be lifted with certainty, or whose lifted
// form does not prepare (a literal where SQLite wants a name), is prepared as it stands.
bool SqliteAnswers::lib_execute(std::string_view statement, std::string& error, std::string& driver_error) {
  finish_lib_statement();
  constexpr std::size_t kMostCached = 256;
  if (lift_string_literals(statement, lifted_)) {
    auto found = lib_cache_.find(lifted_.text);
    if (found == lib_cache_.end()) {
      LibStatement prepared;
      std::string ignored_error, ignored_driver_error;
      if (prepare_lib(lifted_.text, prepared, ignored_error, ignored_driver_error)) {
        if (sqlite3_bind_parameter_count(prepared.stmt) == static_cast<int>(lifted_.literals.size())) {
          if (lib_cache_.size() >= kMostCached) {
            for (auto& [text, cached] : lib_cache_) sqlite3_finalize(cached.stmt);
            lib_cache_.clear();
          }
          found = lib_cache_.emplace(lifted_.text, prepared).first;
        } else {
          sqlite3_finalize(prepared.stmt);
        }
      }
    }
    if (found != lib_cache_.end()) {
      lib_ = found->second;
      lib_cached_ = true;
      for (std::size_t i = 0; i < lifted_.literals.size(); ++i) {
        const std::string& value = lifted_.literals[i];
        sqlite3_bind_text(lib_.stmt, static_cast<int>(i + 1), value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
      }
      return true;
    }
  }
  return prepare_lib(statement, lib_, error, driver_error);
}

bool SqliteAnswers::lib_fetch(std::uint8_t* buffer, std::uint32_t size) {
  if (lib_.stmt == nullptr) return false;
  if (sqlite3_step(lib_.stmt) != SQLITE_ROW) {
    finish_lib_statement();
    return false;
  }
  auto text = [&](LibColumn c) {
    return lib_.columns[c] < 0 ? std::string_view{} : column_text(lib_.stmt, lib_.columns[c]);
  };
  auto amount = [&](LibColumn c) { return lib_.columns[c] < 0 ? 0.0 : column_amount(lib_.stmt, lib_.columns[c]); };
  place_lib_row({text(kEmpleado), text(kPrestamo), text(kFecha), amount(kValor), amount(kAbono), text(kMarca)}, buffer,
                size);
  return true;
}

}  // namespace cuopr::refhost
