// The host routines answering from a PostgreSQL database of the host's schema, in the read
// transaction of one connection. The statement that the module hands to LIB really runs on
// the server, as the module wrote it: statements that differ only in their string literals
// share one server-side prepared statement, the literals passed as text parameters, which the
// server reads exactly as it reads a literal; a text whose literals cannot be lifted with
// certainty is sent as it stands, one statement and no more. The transaction is read-only, so
// no statement can change the database. A statement that fails aborts the transaction: the
// store's `restart` begins it again on the same snapshot, and the run goes on. The salary
// records and balances of the loans that come next are fetched in two statements, and their
// look-ups answered from them; any other look-up asks the server.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "refhost/session/host_session.h"
#include "refhost/store/postgres/pg_connection.h"
#include "refhost/store/settings.h"
#include "refhost/text/sql_literals.h"

namespace cuopr::refhost {

class PgAnswers : public HostAnswers {
public:
  PgAnswers(PgConnection& c, std::function<void()> restart);
  void expect_loans(const std::vector<ExpectedLoan>& loans) override;
  std::optional<double> salary_base(std::string_view employee) override;
  std::string variable(std::string_view concept_code, std::string_view name) override;
  std::optional<std::string> system_variable(std::string_view name) override;
  double balance(std::string_view employee, std::string_view loan, std::string_view concept_code) override;
  bool lib_execute(std::string_view statement, std::string& error, std::string& driver_error) override;
  bool lib_fetch(std::uint8_t* lib_buffer, std::uint32_t size) override;

private:
  enum LibColumn { kEmpleado, kPrestamo, kFecha, kValor, kAbono, kMarca };
  using LibColumns = std::array<int, 6>;  // where each column of the LIB record is; -1: not there
  struct Prepared {
    std::string name;
    bool usable = false;  // false: the lifted form does not prepare; the text goes as it stands
    LibColumns columns{};
  };
  static LibColumns columns_of(const PgResult& r);
  bool failed(const PgResult& r, std::string& error, std::string& driver_error);
  void prepare_lookups();
  void load_settings();
  double first_amount(const PgResult& r);

  PgConnection& c_;
  std::function<void()> restart_;
  bool prepared_lookups_ = false;
  std::string key_[3];  // the look-ups' parameters, as C strings
  // The expected loans' answers: salary bases by employee (nothing: no record), balances by
  // employee, loan and concept joined with NUL bytes (which no text of the server holds).
  std::unordered_map<std::string, std::optional<double>> expected_salaries_;
  std::unordered_map<std::string, double> expected_balances_;
  std::string balance_key_;
  bool settings_loaded_ = false;
  Settings settings_;

  // The statement being read.
  PgResult rows_;
  int next_row_ = 0;
  LibColumns columns_{};
  std::string date_text_;
  // Prepared statements by the text with its literals lifted out.
  std::unordered_map<std::string, Prepared> prepared_;
  LiftedStatement lifted_;
  std::string text_;
  std::vector<const char*> values_;
};

}  // namespace cuopr::refhost
