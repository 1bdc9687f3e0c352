#include "refhost/store/sqlite/sqlite_store.h"

#include <cmath>
#include <stdexcept>

#include "host/storage_forms.h"
#include "refhost/session/lib_layout.h"
#include "refhost/store/sqlite/schema.sql.h"

namespace cuopr::refhost {
namespace {

std::runtime_error sqlite_failure(sqlite3* db, const std::string& what) {
  return std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

std::string driver_error_text(int code) { return "SQLite error " + std::to_string(code) + ": " + sqlite3_errstr(code); }

enum LibColumn { kEmpleado, kPrestamo, kFecha, kValor, kAbono, kMarca };
constexpr const char* kLibColumnNames[] = {"EMPLEADO", "N_PRESTAMO", "FECHA", "Valor", "Abono", "Marca"};

}  // namespace

Database::Database(const std::string& path, bool create, bool read_only) {
  const int flags = read_only ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
  if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open database " + path + ": " + message);
  }
  sqlite3_extended_result_codes(db_, 0);
}

Database::~Database() { sqlite3_close(db_); }

void Database::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("database error: " + message);
  }
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
    throw sqlite_failure(db, "cannot prepare \"" + std::string(sql) + "\"");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, std::string_view text) {
  // An empty view may have no data pointer, which SQLite would bind as NULL instead of ''.
  sqlite3_bind_text(stmt_, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}
Statement& Statement::bind(int index, double value) {
  sqlite3_bind_double(stmt_, index, value);
  return *this;
}
Statement& Statement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}
Statement& Statement::bind_null(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw sqlite_failure(db_, "statement failed");
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void create_schema(Database& db) { db.exec(kSchemaSql); }

double column_amount(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT: {
      const std::string_view text = column_text(stmt, column);
      if (text == "nan") return std::nan("");
      if (text == "inf") return HUGE_VAL;
      if (text == "-inf") return -HUGE_VAL;
      return 0.0;
    }
    default: return 0.0;
  }
}

std::string_view column_text(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
              : std::string_view{};
}

void bind_amount(Statement& stmt, int index, double value) {
  if (std::isnan(value))
    stmt.bind(index, std::string_view("nan"));
  else
    stmt.bind(index, value);
}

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
