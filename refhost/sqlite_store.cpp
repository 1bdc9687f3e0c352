/*
 * Answers the host routines from an SQLite database. The fixed questions use queries that are
 * prepared once, then reset, bound and stepped on each call; a missing row becomes none, an empty
 * text or 0.0. LIB statements arrive as text instead: lib_execute prepares one and maps its
 * columns, then lib_fetch steps it and writes each row into the caller's buffer. That statement
 * stays open in lib_ until the rows run out, another one replaces it or the object is destroyed.
 */
#include "refhost/sqlite_store.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "host/storage_forms.h"
#include "refhost/date_text.h"
#include "refhost/lib_layout.h"
#include "refhost/schema.sql.h"

namespace cuopr::refhost {
namespace {

std::runtime_error sqlite_failure(sqlite3* db, const std::string& what) {
  return std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

std::string driver_error_text(int code) {
  return "SQLite error " + std::to_string(code) + ": " + sqlite3_errstr(code);
}

// The order is shared with kLibColumnNames and lib_columns_, which are indexed by these values; a
// new column also needs the loop bound in lib_execute raised.
enum LibColumn { kEmpleado, kPrestamo, kFecha, kValor, kAbono, kMarca };
constexpr const char* kLibColumnNames[] = {"EMPLEADO", "N_PRESTAMO", "FECHA", "Valor", "Abono", "Marca"};

}  // namespace

Database::Database(const std::string& path, bool create, bool read_only) {
  const int flags = read_only ? SQLITE_OPEN_READONLY
                              : (SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
  // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use it at
  // the same time.
  if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A failed open can still leave a handle that holds the message. It is closed here, after the
    // message is copied, because the destructor does not run when a constructor throws.
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open database " + path + ": " + message);
  }
  // Primary result codes only: a busy database reports 5, not an extended code such as 261.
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
  // A failed prepare leaves the statement null, so throwing from the constructor leaks nothing.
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

// Needed before binding again, since SQLite refuses to bind a statement that is still on a row.
// Clearing the bindings makes a parameter left out NULL instead of its earlier value.
void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void create_schema(Database& db) { db.exec(kSchemaSql); }

// Reads the texts "nan", "inf" and "-inf" as those values; NULL, a blob or another text counts as
// 0.0.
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

// The view points into SQLite's memory and ends with the next step, reset or finalize of the
// statement, so callers copy what they keep. The text is fetched before its byte count, because
// fetching may convert the value and change its length.
std::string_view column_text(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
              : std::string_view{};
}

// SQLite stores a NaN bound as a double as NULL, which column_amount would read back as 0.0; the
// text "nan" keeps it.
void bind_amount(Statement& stmt, int index, double value) {
  if (std::isnan(value))
    stmt.bind(index, std::string_view("nan"));
  else
    stmt.bind(index, value);
}

// Preparing here means that a missing table or column throws at construction, not at the first
// question.
SqliteAnswers::SqliteAnswers(sqlite3* db)
    : db_(db),
      salary_(db, "SELECT Base FROM HSL WHERE EMPLEADO = ?1"),
      variable_(db, "SELECT VALOR FROM VARIABLES WHERE CONCEPTO = ?1 AND NOMBRE = ?2"),
      system_variable_(db, "SELECT VALOR FROM SYSTEM_VARIABLES WHERE NOMBRE = ?1"),
      balance_(db, "SELECT Saldo FROM BALANCES WHERE EMPLEADO = ?1 AND N_PRESTAMO = ?2 AND CONCEPTO = ?3") {}

SqliteAnswers::~SqliteAnswers() { finish_lib_statement(); }

std::optional<double> SqliteAnswers::salary_base(std::string_view employee) {
  salary_.reset();
  salary_.bind(1, employee);
  if (!salary_.step()) return std::nullopt;
  return column_amount(salary_.get(), 0);
}

std::string SqliteAnswers::variable(std::string_view concept_code, std::string_view name) {
  variable_.reset();
  variable_.bind(1, concept_code).bind(2, name);
  if (!variable_.step()) return {};
  return std::string(column_text(variable_.get(), 0));
}

std::optional<std::string> SqliteAnswers::system_variable(std::string_view name) {
  system_variable_.reset();
  system_variable_.bind(1, name);
  if (!system_variable_.step()) return std::nullopt;
  return std::string(column_text(system_variable_.get(), 0));
}

double SqliteAnswers::balance(std::string_view employee, std::string_view loan, std::string_view concept_code) {
  balance_.reset();
  balance_.bind(1, employee).bind(2, loan).bind(3, concept_code);
  if (!balance_.step()) return 0.0;
  return column_amount(balance_.get(), 0);
}

// Finalizing null does nothing, so this may be called with no statement open.
void SqliteAnswers::finish_lib_statement() {
  sqlite3_finalize(lib_);
  lib_ = nullptr;
}

bool SqliteAnswers::lib_execute(std::string_view statement, std::string& error, std::string& driver_error) {
  finish_lib_statement();
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db_, statement.data(), static_cast<int>(statement.size()), &lib_, &tail);
  // Both texts are taken from the connection before any further SQLite call can replace them.
  if (rc != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    driver_error = driver_error_text(sqlite3_errcode(db_));
    finish_lib_statement();
    return false;
  }
  // The file serves queries only: one statement that changes nothing.
  const std::string_view rest(tail, static_cast<std::size_t>(statement.data() + statement.size() - tail));
  // What follows the first statement may be only blanks and semicolons: "SELECT 1; " passes, while
  // "SELECT 1; SELECT 2" leaves " SELECT 2" and is refused.
  const bool single = rest.find_first_not_of(" \t\r\n;") == std::string_view::npos;
  // A blank or comment-only text prepares without error but gives a null statement, so null is
  // tested before sqlite3_stmt_readonly uses it.
  if (lib_ == nullptr || !single || !sqlite3_stmt_readonly(lib_)) {
    error = "LIB runs a single query only";
    driver_error = driver_error_text(SQLITE_AUTH);
    finish_lib_statement();
    return false;
  }
  const int count = sqlite3_column_count(lib_);
  // Names match whatever their case, and -1 marks a column that the query lacks. "SELECT valor,
  // FECHA" sets kValor to 0, kFecha to 1 and the other four to -1; of two columns with one name
  // the last counts.
  for (int c = 0; c < 6; ++c) {
    lib_columns_[c] = -1;
    for (int i = 0; i < count; ++i)
      if (sqlite3_stricmp(sqlite3_column_name(lib_, i), kLibColumnNames[c]) == 0) lib_columns_[c] = i;
  }
  return true;
}

bool SqliteAnswers::lib_fetch(std::uint8_t* buffer, std::uint32_t size) {
  if (lib_ == nullptr) return false;
  // Closing the statement here makes later fetches return false; stepping a finished statement
  // again could start the query over.
  if (sqlite3_step(lib_) != SQLITE_ROW) {
    finish_lib_statement();
    return false;
  }
  // A column that the query did not return is placed as an empty text or 0.0. The views stay valid
  // because the row is placed before the next step.
  auto text = [&](LibColumn c) { return lib_columns_[c] < 0 ? std::string_view{} : column_text(lib_, lib_columns_[c]); };
  auto amount = [&](LibColumn c) { return lib_columns_[c] < 0 ? 0.0 : column_amount(lib_, lib_columns_[c]); };
  place_lib_row({text(kEmpleado), text(kPrestamo), text(kFecha), amount(kValor), amount(kAbono), text(kMarca)}, buffer,
                size);
  return true;
}

}  // namespace cuopr::refhost
