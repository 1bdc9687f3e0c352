/*
 * Answers the module's look-ups and its LIB statements from PostgreSQL over one connection.
 * `expect_loans` fetches the salaries and balances of the coming loans in bulk, and the look-ups
 * try those maps before they run a prepared query; the settings are read whole at the first
 * question about them. `lib_execute` leaves a statement's result in `rows_` and its column places
 * in `columns_`, from which `lib_fetch` then hands out one row a call. A LIB statement that fails
 * when run goes through `failed`, which restarts the transaction.
 */
#include "refhost/store/postgres/pg_answers.h"

#include "refhost/session/date_text.h"
#include "refhost/session/lib_layout.h"
#include "refhost/store/postgres/pg_text_forms.h"
#include "refhost/store/postgres/pg_values.h"

namespace cuopr::refhost {
namespace {

// Bounds the entries of `prepared_`, unusable ones included. None is ever dropped, so once 256 are
// there a new form of statement is sent as it stands.
constexpr std::size_t kMostPrepared = 256;
// In the order of the enum LibColumn: `columns_of` fills its array by this index and `lib_fetch`
// reads it by the enum.
constexpr const char* kLibColumnNames[] = {"EMPLEADO", "N_PRESTAMO", "FECHA", "Valor", "Abono", "Marca"};

// The NUL between the parts keeps keys apart that would otherwise run together, such as 'A' with
// 'BC' and 'AB' with 'C'.
void join_key(std::string& key, std::string_view employee, std::string_view loan, std::string_view concept_code) {
  key.assign(employee).append(1, '\0').append(loan).append(1, '\0').append(concept_code);
}

}  // namespace

PgAnswers::PgAnswers(PgConnection& c, std::function<void()> restart) : c_(c), restart_(std::move(restart)) {}

// No row, a NULL and a value that `pg_number` cannot read all give 0.0. A caller that must tell a
// missing row from a zero checks `rows()` first, as `salary_base` does.
double PgAnswers::first_amount(const PgResult& r) {
  if (r.rows() == 0 || r.null(0, 0)) return 0.0;
  return pg_number(r.type(0), r.bytes(0, 0)).value_or(0.0);
}

// Runs at the first look-up that the maps cannot answer. Prepared statements belong to the server
// session and not to the transaction, so they outlive a restart.
void PgAnswers::prepare_lookups() {
  c_.prepare("cuopr_salary", "SELECT Base FROM HSL WHERE EMPLEADO = $1");
  c_.prepare("cuopr_balance", "SELECT Saldo FROM BALANCES WHERE EMPLEADO = $1 AND N_PRESTAMO = $2 AND CONCEPTO = $3");
  prepared_lookups_ = true;
}

// Replaces the answers kept for the loans before. The three array texts are built in step, one
// element per loan, so that `unnest` pairs employee, number and concept by position.
void PgAnswers::expect_loans(const std::vector<ExpectedLoan>& loans) {
  expected_salaries_.clear();
  expected_balances_.clear();
  if (loans.empty()) return;
  std::string employees, numbers, concepts;
  for (const auto& loan : loans) {
    // Returning here leaves both maps empty, so that each look-up asks the server instead.
    if (loan.employee.find('\0') != std::string_view::npos || loan.number.find('\0') != std::string_view::npos) return;
    put_array_element(employees, loan.employee);
    put_array_element(numbers, loan.number);
    put_array_element(concepts, loan.capital_concept);
  }
  PgParams salary_params;
  salary_params.text("{" + employees + "}");
  const PgResult salaries =
      c_.query("SELECT h.EMPLEADO, h.Base FROM HSL h WHERE h.EMPLEADO = ANY ($1::text[])", salary_params);
  PgParams balance_params;
  balance_params.text("{" + employees + "}").text("{" + numbers + "}").text("{" + concepts + "}");
  const PgResult balances = c_.query(
      "SELECT b.EMPLEADO, b.N_PRESTAMO, b.CONCEPTO, b.Saldo FROM BALANCES b "
      "JOIN unnest($1::text[], $2::text[], $3::text[]) AS k(e, n, c) "
      "ON b.EMPLEADO = k.e AND b.N_PRESTAMO = k.n AND b.CONCEPTO = k.c",
      balance_params);
  // What the look-up of each would answer: no row is no salary record, or a balance of 0.0.
  for (const auto& loan : loans) {
    // `emplace` keeps the entry that is there, so an employee with several loans is entered once.
    expected_salaries_.emplace(std::string(loan.employee), std::nullopt);
    join_key(balance_key_, loan.employee, loan.number, loan.capital_concept);
    expected_balances_.emplace(balance_key_, 0.0);
  }
  for (int i = 0; i < salaries.rows(); ++i) {
    auto& base = expected_salaries_[std::string(salaries.bytes(i, 0))];
    // Only an entry that is still empty is filled, so the first row of an employee counts. A NULL
    // base becomes 0.0, which stays distinct from the empty entry of an employee without a record.
    if (!base) base = salaries.null(i, 1) ? 0.0 : pg_number(salaries.type(1), salaries.bytes(i, 1)).value_or(0.0);
  }
  std::unordered_map<std::string, bool> seen;
  for (int i = 0; i < balances.rows(); ++i) {
    join_key(balance_key_, balances.bytes(i, 0), balances.bytes(i, 1), balances.bytes(i, 2));
    if (seen[balance_key_]) continue;  // of two rows of one key (a fault of the data), the first
    seen[balance_key_] = true;
    expected_balances_[balance_key_] =
        balances.null(i, 3) ? 0.0 : pg_number(balances.type(3), balances.bytes(i, 3)).value_or(0.0);
  }
}

// An empty optional found in the map is an answer too (no salary record) and is returned without
// asking the server.
std::optional<double> PgAnswers::salary_base(std::string_view employee) {
  if (!expected_salaries_.empty()) {
    key_[0].assign(employee);
    if (const auto found = expected_salaries_.find(key_[0]); found != expected_salaries_.end()) return found->second;
  }
  if (!prepared_lookups_) prepare_lookups();
  key_[0].assign(employee);
  const char* values[] = {key_[0].c_str()};
  const PgResult r = c_.run_prepared("cuopr_salary", 1, values);
  if (r.rows() == 0) return std::nullopt;
  return first_amount(r);
}

double PgAnswers::balance(std::string_view employee, std::string_view loan, std::string_view concept_code) {
  if (!expected_balances_.empty()) {
    join_key(balance_key_, employee, loan, concept_code);
    if (const auto found = expected_balances_.find(balance_key_); found != expected_balances_.end())
      return found->second;
  }
  if (!prepared_lookups_) prepare_lookups();
  key_[0].assign(employee);
  key_[1].assign(loan);
  key_[2].assign(concept_code);
  const char* values[] = {key_[0].c_str(), key_[1].c_str(), key_[2].c_str()};
  return first_amount(c_.run_prepared("cuopr_balance", 3, values));
}

// Reads both tables in full, so that later questions about settings cost no round trip.
void PgAnswers::load_settings() {
  settings_loaded_ = true;
  const PgResult variables = c_.query("SELECT CONCEPTO, NOMBRE, VALOR FROM VARIABLES");
  for (int i = 0; i < variables.rows(); ++i)
    settings_.add_variable(variables.bytes(i, 0), variables.bytes(i, 1), variables.bytes(i, 2));
  const PgResult system = c_.query("SELECT NOMBRE, VALOR FROM SYSTEM_VARIABLES");
  for (int i = 0; i < system.rows(); ++i) settings_.add_system_variable(system.bytes(i, 0), system.bytes(i, 1));
}

std::string PgAnswers::variable(std::string_view concept_code, std::string_view name) {
  if (!settings_loaded_) load_settings();
  return settings_.variable(concept_code, name);
}

std::optional<std::string> PgAnswers::system_variable(std::string_view name) {
  if (!settings_loaded_) load_settings();
  return settings_.system_variable(name);
}

// Looks the columns up by name, as a statement may select them in any order or leave some out;
// those get -1.
PgAnswers::LibColumns PgAnswers::columns_of(const PgResult& r) {
  LibColumns columns{};
  for (int c = 0; c < 6; ++c) columns[c] = r.column(kLibColumnNames[c]);
  return columns;
}

// True when the statement failed. The error texts are filled in for the module, and the restart is
// needed because PostgreSQL refuses further statements in an aborted transaction.
bool PgAnswers::failed(const PgResult& r, std::string& error, std::string& driver_error) {
  if (!r.failed()) return false;
  error = r.message();
  driver_error = "PostgreSQL SQLSTATE " + r.sqlstate();
  restart_();
  return true;
}

bool PgAnswers::lib_execute(std::string_view statement, std::string& error, std::string& driver_error) {
  // The former result goes first, so that after a failure `lib_fetch` finds no rows of an earlier
  // statement.
  rows_ = PgResult();
  next_row_ = 0;
  if (statement.find('\0') != std::string_view::npos) {
    error = "the statement holds a NUL byte, which PostgreSQL cannot take";
    driver_error = "PostgreSQL: no NUL byte in a statement";
    return false;
  }
  if (lift_string_literals(statement, lifted_)) {
    text_.clear();
    std::size_t parameter = 0;
    // Numbers the placeholders from left to right: "EMPLEADO = ? AND N_PRESTAMO = ?" becomes
    // "EMPLEADO = $1 AND N_PRESTAMO = $2". This text is also the key into `prepared_`.
    for (const char ch : lifted_.text) {
      if (ch == '?')
        text_ += "$" + std::to_string(++parameter);
      else
        text_ += ch;
    }
    auto found = prepared_.find(text_);
    if (found == prepared_.end() && prepared_.size() < kMostPrepared) {
      Prepared p;
      // The names stay unique because entries are only added: the first is cuopr_lib_1.
      p.name = "cuopr_lib_" + std::to_string(prepared_.size() + 1);
      const PgResult made = c_.try_prepare(p.name, text_);
      if (made.failed()) {
        // The failed prepare has aborted the transaction, and the statement is still to be run as
        // it stands below.
        restart_();
      } else {
        const PgResult described = c_.try_describe(p.name);
        // The server must count as many parameters as there are lifted literals; otherwise the
        // values would not match their places, and the entry stays unusable.
        if (!described.failed() && PQnparams(described.get()) == static_cast<int>(lifted_.literals.size())) {
          p.usable = true;
          p.columns = columns_of(described);
        }
      }
      // An unusable form is entered as well, so that it is not prepared again each time it comes.
      found = prepared_.emplace(text_, std::move(p)).first;
    }
    if (found != prepared_.end() && found->second.usable) {
      values_.clear();
      // These pointers lead into `lifted_`, which must stay unchanged until the statement has been
      // sent.
      for (const auto& literal : lifted_.literals) values_.push_back(literal.c_str());
      PgResult r = c_.try_run_prepared(found->second.name, static_cast<int>(values_.size()), values_.data());
      // An error at run time is the statement's own and goes to the module; the plain text is not
      // tried after it.
      if (failed(r, error, driver_error)) return false;
      rows_ = std::move(r);
      columns_ = found->second.columns;
      return true;
    }
  }
  // `try_query` sends with PQsendQueryParams, which takes a single statement, so a text holding
  // two is refused by the server.
  PgResult r = c_.try_query(std::string(statement));
  if (failed(r, error, driver_error)) return false;
  // The columns are looked up before `r` is moved away.
  columns_ = columns_of(r);
  rows_ = std::move(r);
  return true;
}

// False at the end of the rows, when the result is released; further calls then also return false.
// A column that is absent or NULL reads as empty text or 0.0.
bool PgAnswers::lib_fetch(std::uint8_t* buffer, std::uint32_t size) {
  if (rows_.get() == nullptr || next_row_ >= rows_.rows()) {
    rows_ = PgResult();
    return false;
  }
  const int row = next_row_++;
  auto text = [&](LibColumn c) {
    const int column = columns_[c];
    if (column < 0 || rows_.null(row, column)) return std::string_view{};
    return rows_.bytes(row, column);
  };
  auto amount = [&](LibColumn c) {
    const int column = columns_[c];
    if (column < 0 || rows_.null(row, column)) return 0.0;
    return pg_number(rows_.type(column), rows_.bytes(row, column)).value_or(0.0);
  };
  std::string_view date = text(kFecha);
  // A column of type date arrives in binary form and is turned into text; one of another type is
  // passed on as its bytes. `date_text_` holds the text because `date` is only a view. A date that
  // cannot be shown becomes empty.
  if (columns_[kFecha] >= 0 && rows_.type(columns_[kFecha]) == pg_oid::kDate && !date.empty()) {
    const auto bytes = pg_date_bytes(pg_date_days(date));
    date_text_ = bytes ? date_bytes_text(*bytes).value_or("") : "";
    date = date_text_;
  }
  place_lib_row({text(kEmpleado), text(kPrestamo), date, amount(kValor), amount(kAbono), text(kMarca)}, buffer, size);
  return true;
}

}  // namespace cuopr::refhost
