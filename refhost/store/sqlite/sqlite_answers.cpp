/*
 * Answers a payroll module's questions about salaries, balances, settings and LIB rows over one
 * SQLite connection. Reads run in a read transaction that is renewed once it has lasted
 * kReadSlice, but not while a LIB statement is open; renewal drops the remembered balance and the
 * expected answers, whereas the settings are read once and kept. A LIB query goes through
 * lib_execute first and then lib_fetch row by row, sharing the open statement in lib_, which
 * either belongs to the cache or is finalized at its end.
 */
#include "refhost/store/sqlite/sqlite_answers.h"

#include "refhost/session/lib_layout.h"

namespace cuopr::refhost {
namespace {

std::string driver_error_text(int code) { return "SQLite error " + std::to_string(code) + ": " + sqlite3_errstr(code); }

// Codes that say the file or the connection failed, not the statement: the run cannot go on
// as though the statement had been wrong.
bool store_failure(int code) {
  switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_INTERRUPT:
    case SQLITE_NOMEM:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_PROTOCOL: return true;
    default: return false;
  }
}

void run_sql(sqlite3* db, const char* sql) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail_on(db, rc, std::string("cannot ") + sql);
}

// The enumerators index kLibColumnNames and LibStatement::columns alike, so both lists must keep
// the same order, and the loop bound 6 in prepare_lib must match them.
enum LibColumn { kEmpleado, kPrestamo, kFecha, kValor, kAbono, kMarca };
constexpr const char* kLibColumnNames[] = {"EMPLEADO", "N_PRESTAMO", "FECHA", "Valor", "Abono", "Marca"};

}  // namespace

SqliteAnswers::SqliteAnswers(sqlite3* db)
    : db_(db),
      salary_(db, "SELECT Base FROM HSL WHERE EMPLEADO = ?1"),
      balance_(db, "SELECT Saldo FROM BALANCES WHERE EMPLEADO = ?1 AND N_PRESTAMO = ?2 AND CONCEPTO = ?3"),
      expected_(db) {}

SqliteAnswers::~SqliteAnswers() {
  // Goes first: a statement outside the cache is finalized here, as the loop below reaches cached
  // ones only, and no LIB read is left pending at the COMMIT.
  finish_lib_statement();
  if (reading_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  for (auto& [text, cached] : lib_cache_) sqlite3_finalize(cached.stmt);
}

void SqliteAnswers::expect_loans(const std::vector<ExpectedLoan>& loans) { expected_.expect(loans); }

std::optional<double> SqliteAnswers::salary_base(std::string_view employee) {
  renew_read_transaction();
  if (const auto known = expected_.salary_base(employee)) return *known;
  salary_.bind(1, employee);
  std::optional<double> base;
  if (salary_.step()) base = column_amount(salary_.get(), 0);
  // An unreset SELECT would keep its read open beyond the COMMIT of the next renewal.
  salary_.reset();
  return base;
}

void SqliteAnswers::renew_read_transaction() {
  const auto now = std::chrono::steady_clock::now();
  // An open LIB statement holds the transaction however old it is, so that all rows of one query
  // come from the same state of the database.
  if (reading_ && (now - reading_since_ < kReadSlice || lib_.stmt != nullptr)) return;
  if (reading_) {
    reading_ = false;
    run_sql(db_, "COMMIT");
  }
  run_sql(db_, "BEGIN");
  // What was remembered belongs to the transaction just ended; another connection may have changed
  // the rows since.
  last_balance_.held = false;
  expected_.forget();
  reading_ = true;
  reading_since_ = now;
}

void SqliteAnswers::load_settings() {
  renew_read_transaction();
  settings_loaded_ = true;
  Statement variables(db_, "SELECT CONCEPTO, NOMBRE, VALOR FROM VARIABLES");
  while (variables.step())
    settings_.add_variable(column_text(variables.get(), 0), column_text(variables.get(), 1),
                           column_text(variables.get(), 2));
  Statement system(db_, "SELECT NOMBRE, VALOR FROM SYSTEM_VARIABLES");
  while (system.step()) settings_.add_system_variable(column_text(system.get(), 0), column_text(system.get(), 1));
}

std::string SqliteAnswers::variable(std::string_view concept_code, std::string_view name) {
  if (!settings_loaded_) load_settings();
  return settings_.variable(concept_code, name);
}

std::optional<std::string> SqliteAnswers::system_variable(std::string_view name) {
  if (!settings_loaded_) load_settings();
  return settings_.system_variable(name);
}

double SqliteAnswers::balance(std::string_view employee, std::string_view loan, std::string_view concept_code) {
  renew_read_transaction();
  LastBalance& last = last_balance_;
  if (last.held && last.employee == employee && last.loan == loan && last.concept_code == concept_code)
    return last.saldo;
  // An answer found here is not copied to last_balance_, which holds the latest queried balance.
  if (const auto known = expected_.balance(employee, loan, concept_code)) return *known;
  balance_.bind(1, employee).bind(2, loan).bind(3, concept_code);
  // A loan without a row for the concept has balance 0.0, and that zero is remembered like a
  // stored one.
  const double saldo = balance_.step() ? column_amount(balance_.get(), 0) : 0.0;
  balance_.reset();
  last.held = true;
  last.employee.assign(employee);
  last.loan.assign(loan);
  last.concept_code.assign(concept_code);
  last.saldo = saldo;
  return saldo;
}

void SqliteAnswers::finish_lib_statement() {
  // A cached statement stays prepared for its next use and is merely reset; otherwise lib_ is the
  // sole owner. With no statement open, both calls do nothing.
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
  const int rc = sqlite3_prepare_v2(db_, text.data(), static_cast<int>(text.size()), &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    if (store_failure(rc)) fail_on(db_, rc, "cannot prepare the statement on LIB");
    error = sqlite3_errmsg(db_);
    driver_error = driver_error_text(sqlite3_errcode(db_));
    return false;
  }
  // The file serves queries only: one statement that changes nothing.
  const std::string_view rest(tail, static_cast<std::size_t>(text.data() + text.size() - tail));
  // Blanks and semicolons may follow the statement: "SELECT 1; ;" passes, "SELECT 1; SELECT 2"
  // does not, nor does a comment after the semicolon.
  const bool single = rest.find_first_not_of(" \t\r\n;") == std::string_view::npos;
  // SQLite prepares an empty or comment-only text without error but yields no statement, hence the
  // null test.
  if (stmt == nullptr || !single || !sqlite3_stmt_readonly(stmt)) {
    error = "LIB runs a single query only";
    // SQLite itself reported no error here, so a code is chosen for it: the text reads "SQLite
    // error 23: authorization denied".
    driver_error = driver_error_text(SQLITE_AUTH);
    sqlite3_finalize(stmt);
    return false;
  }
  out.stmt = stmt;
  const int count = sqlite3_column_count(stmt);
  // Columns are matched by name, so a query may select them in any order or leave some out.
  // "SELECT Valor, FECHA" gives columns[kValor] = 0, columns[kFecha] = 1 and -1 for the rest; of
  // two columns with one name the later counts.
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
  // Must precede the renewal, which an open LIB statement would hold back, and the binding below,
  // which SQLite refuses on a statement that is stepped but not reset.
  finish_lib_statement();
  renew_read_transaction();
  constexpr std::size_t kMostCached = 256;
  if (lift_string_literals(statement, lifted_)) {
    auto found = lib_cache_.find(lifted_.text);
    if (found == lib_cache_.end()) {
      LibStatement prepared;
      // These errors concern the lifted text, which the caller never wrote; the statement as it
      // stands is prepared at the end and reports its own.
      std::string ignored_error, ignored_driver_error;
      if (prepare_lib(lifted_.text, prepared, ignored_error, ignored_driver_error)) {
        // With a different count, parameter i + 1 could not be relied on to stand for literal i.
        if (sqlite3_bind_parameter_count(prepared.stmt) == static_cast<int>(lifted_.literals.size())) {
          // A new form arriving at 256 entries empties the whole cache. No entry is in use then,
          // because the previous statement was finished at the top.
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
        // SQLITE_TRANSIENT makes SQLite copy the value, since lifted_ is filled anew by the next
        // call while the statement may outlive it.
        sqlite3_bind_text(lib_.stmt, static_cast<int>(i + 1), value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
      }
      return true;
    }
  }
  // lib_cached_ is still false here, so this statement is finalized when its rows end; on failure
  // lib_ stays empty and lib_fetch returns false.
  return prepare_lib(statement, lib_, error, driver_error);
}

bool SqliteAnswers::lib_fetch(std::uint8_t* buffer, std::uint32_t size) {
  if (lib_.stmt == nullptr) return false;
  const int rc = sqlite3_step(lib_.stmt);
  if (rc != SQLITE_ROW) {
    finish_lib_statement();
    // The module takes any end of the rows for the last row: a failed read must not be one.
    if (rc != SQLITE_DONE) fail_on(db_, rc, "cannot read the rows of the statement on LIB");
    return false;
  }
  // A column that the query did not select reads as the empty text, or as 0.0 for an amount.
  auto text = [&](LibColumn c) {
    return lib_.columns[c] < 0 ? std::string_view{} : column_text(lib_.stmt, lib_.columns[c]);
  };
  auto amount = [&](LibColumn c) { return lib_.columns[c] < 0 ? 0.0 : column_amount(lib_.stmt, lib_.columns[c]); };
  // The texts point into SQLite's current row, so they must be placed before the next step.
  place_lib_row({text(kEmpleado), text(kPrestamo), text(kFecha), amount(kValor), amount(kAbono), text(kMarca)}, buffer,
                size);
  return true;
}

}  // namespace cuopr::refhost
