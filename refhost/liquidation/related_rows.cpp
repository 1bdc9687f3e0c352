// The rows that the routines and the statement on LIB read for the loans, found the way
// those read them: texts equal byte for byte (SQL = on TEXT), concept codes without their
// trailing blanks.
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "host/host_records.h"
#include "refhost/lib_layout.h"
#include "refhost/liquidation/payroll_reader.h"
#include "refhost/liquidation/row_check.h"

namespace cuopr::refhost {
namespace {

using LoanKey = std::pair<std::string, std::string>;

DataFault barring(std::vector<std::size_t> loans) {
  DataFault scope;
  scope.loans = std::move(loans);
  return scope;
}

bool is_text(sqlite3_stmt* s, int column) { return column >= 0 && sqlite3_column_type(s, column) == SQLITE_TEXT; }

std::string capital_concept(const Payroll& p, const Loan& loan) {
  const auto& cmp = p.concept_sets[loan.concept_set].cmp;
  const RecordBytes r{const_cast<std::uint8_t*>(cmp.data()), CUOPR_CMP_SIZE};
  return std::string(clip(text_of(r, cmp::CPTO_K)));
}

void check_salary_records(Database& db, const Payroll& p, std::vector<DataFault>& faults) {
  std::map<std::string, std::vector<std::size_t>> by_employee;
  for (std::size_t i = 0; i < p.loans.size(); ++i) by_employee[p.loans[i].employee].push_back(i);
  Statement s(db.handle(), "SELECT EMPLEADO, Base FROM HSL");
  while (s.step()) {
    if (!is_text(s.get(), 0)) continue;
    const auto found = by_employee.find(std::string(column_text(s.get(), 0)));
    if (found == by_employee.end()) continue;
    RowCheck row(s.get(), "HSL", "EMPLEADO " + sql_quoted(found->first), barring(found->second), faults);
    row.amount(1, "Base");
  }
}

void check_balances(Database& db, const Payroll& p, std::vector<DataFault>& faults) {
  std::map<LoanKey, std::vector<std::size_t>> by_loan;
  for (std::size_t i = 0; i < p.loans.size(); ++i) by_loan[{p.loans[i].employee, p.loans[i].number}].push_back(i);
  Statement s(db.handle(), "SELECT EMPLEADO, N_PRESTAMO, CONCEPTO, Saldo FROM BALANCES");
  while (s.step()) {
    if (!is_text(s.get(), 0) || !is_text(s.get(), 1) || !is_text(s.get(), 2)) continue;
    const auto found = by_loan.find({std::string(column_text(s.get(), 0)), std::string(column_text(s.get(), 1))});
    if (found == by_loan.end()) continue;
    const std::string_view concept_code = column_text(s.get(), 2);
    std::vector<std::size_t> readers;
    for (const std::size_t i : found->second)
      if (p.loans[i].concept_set != kNoConceptSet && capital_concept(p, p.loans[i]) == concept_code)
        readers.push_back(i);
    if (readers.empty()) continue;
    RowCheck row(s.get(), "BALANCES",
                 "EMPLEADO " + sql_quoted(found->first.first) + ", N_PRESTAMO " + sql_quoted(found->first.second) +
                     ", CONCEPTO " + sql_quoted(concept_code),
                 barring(readers), faults);
    row.amount(3, "Saldo");
  }
}

// LIB is read through SELECT * and its columns found by name, as the store answers the
// module's statement; a column that is not there reads as empty.
void check_movements(Database& db, const Payroll& p, std::vector<DataFault>& faults) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.handle(), "SELECT rowid AS cuopr_rowid, * FROM LIB", -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return;
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> s(raw, sqlite3_finalize);
  auto column = [&](const char* name) {
    for (int i = 1; i < sqlite3_column_count(raw); ++i)
      if (sqlite3_stricmp(sqlite3_column_name(raw, i), name) == 0) return i;
    return -1;
  };
  const int employee = column("EMPLEADO"), number = column("N_PRESTAMO"), date = column("FECHA"),
            valor = column("Valor"), abono = column("Abono"), marca = column("Marca");
  if (employee < 0 || number < 0) return;  // the statement itself will fail on it

  std::map<LoanKey, std::vector<std::size_t>> by_loan;
  for (std::size_t i = 0; i < p.loans.size(); ++i) by_loan[{p.loans[i].employee, p.loans[i].number}].push_back(i);
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    if (!is_text(raw, employee) || !is_text(raw, number)) continue;
    const auto found = by_loan.find({std::string(column_text(raw, employee)), std::string(column_text(raw, number))});
    if (found == by_loan.end()) continue;
    RowCheck row(raw, "LIB",
                 "rowid " + std::to_string(sqlite3_column_int64(raw, 0)) + ", EMPLEADO " + sql_quoted(found->first.first) +
                     ", N_PRESTAMO " + sql_quoted(found->first.second),
                 barring(found->second), faults);
    if (date >= 0) row.date(date, "FECHA");
    if (valor >= 0) row.amount(valor, "Valor");
    if (abono >= 0) row.amount(abono, "Abono");
    if (marca >= 0) row.text(marca, "Marca", lib_layout::Marca.width);
  }
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("cannot read LIB: ") + sqlite3_errmsg(db.handle()));
}

}  // namespace

void check_related_rows(Database& db, const Payroll& p, std::vector<DataFault>& faults) {
  check_salary_records(db, p, faults);
  check_balances(db, p, faults);
  check_movements(db, p, faults);
}

}  // namespace cuopr::refhost
