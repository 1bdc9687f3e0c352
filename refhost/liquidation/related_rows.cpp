// The rows that the routines and the statement on LIB read for the loans, found the way
// those read them: texts equal byte for byte (SQL = on TEXT), concept codes without their
// trailing blanks.
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "host/host_records.h"
#include "refhost/lib_layout.h"
#include "refhost/liquidation/payroll_reader.h"
#include "refhost/liquidation/row_check.h"

namespace cuopr::refhost {
namespace {

// Loans of one employee, and the loans of one key, lie next to each other in key order.
struct LoanRange {
  // The range stands for the loans first to first + count - 1, which holds only because equal keys
  // are neighbours. Loans 4, 5 and 6 of one employee give first 4 and count 3.
  std::size_t first = 0;
  std::size_t count = 0;
  std::vector<std::size_t> indices() const {
    std::vector<std::size_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = first + i;
    return out;
  }
};

using LoanKey = std::pair<std::string_view, std::string_view>;
struct LoanKeyHash {
  std::size_t operator()(const LoanKey& k) const {
    const std::hash<std::string_view> h;
    // The multiplication comes before the exclusive or, so that two equal parts do not cancel to
    // zero and swapped parts do not simply hash alike.
    return h(k.first) * 1000003u ^ h(k.second);
  }
};

// The loans by employee and by key; the views point into the payroll's loans.
struct LoanIndex {
  // The payroll's loans must neither move nor go away while the index is in use, since its keys
  // are views of their texts.
  explicit LoanIndex(const Payroll& p) {
    for (std::size_t i = 0; i < p.loans.size(); ++i) {
      const Loan& loan = p.loans[i];
      // try_emplace stores the range for the first loan of a key and leaves an existing one as it
      // is, so first stays at the lowest index while count grows.
      auto& employee = by_employee.try_emplace(loan.employee, LoanRange{i, 0}).first->second;
      ++employee.count;
      auto& key = by_key.try_emplace(LoanKey{loan.employee, loan.number}, LoanRange{i, 0}).first->second;
      ++key.count;
    }
  }
  std::unordered_map<std::string_view, LoanRange> by_employee;
  std::unordered_map<LoanKey, LoanRange, LoanKeyHash> by_key;
};

// A column of -1, which is how a missing one is marked, counts as no text, as do NULL, numbers and
// blobs.
bool is_text(sqlite3_stmt* s, int column) { return column >= 0 && sqlite3_column_type(s, column) == SQLITE_TEXT; }

// The loan must have a concept set, because its number is used as an index unchecked;
// check_balances() tests for kNoConceptSet before it calls this.
std::string_view capital_concept(const Payroll& p, const Loan& loan) {
  const auto& cmp = p.concept_sets[loan.concept_set].cmp;
  // The cast is there to build a RecordBytes from constant data; the record is only read.
  const RecordBytes r{const_cast<std::uint8_t*>(cmp.data()), CUOPR_CMP_SIZE};
  return clip(text_of(r, cmp::CPTO_K));
}

std::string loan_key_text(const LoanKey& key) {
  return "EMPLEADO " + sql_quoted(key.first) + ", N_PRESTAMO " + sql_quoted(key.second);
}

// Checks the salary amount of the employees who have a loan in the payroll. A bad one is charged
// to all loans of that employee, as they share the row.
void check_salary_records(Database& db, const LoanIndex& index, std::vector<DataFault>& faults) {
  Statement s(db.handle(), "SELECT EMPLEADO, Base FROM HSL");
  while (s.step()) {
    if (!is_text(s.get(), 0)) continue;
    const auto found = index.by_employee.find(column_text(s.get(), 0));
    // A row of an employee without loans is passed over, so bad data there raises no fault.
    if (found == index.by_employee.end()) continue;
    RowCheck row(s.get(),
                 [&found](DataFault& f) {
                   f.table = "HSL";
                   f.key = "EMPLEADO " + sql_quoted(found->first);
                   f.loans = found->second.indices();
                 },
                 faults);
    row.amount(1, "Base");
  }
}

// Checks a balance only for the loans whose capital concept it is stored under, so a bad balance
// of another concept bars no loan.
void check_balances(Database& db, const Payroll& p, const LoanIndex& index, std::vector<DataFault>& faults) {
  Statement s(db.handle(), "SELECT EMPLEADO, N_PRESTAMO, CONCEPTO, Saldo FROM BALANCES");
  while (s.step()) {
    if (!is_text(s.get(), 0) || !is_text(s.get(), 1) || !is_text(s.get(), 2)) continue;
    const auto found = index.by_key.find(LoanKey{column_text(s.get(), 0), column_text(s.get(), 1)});
    if (found == index.by_key.end()) continue;
    const std::string_view concept_code = column_text(s.get(), 2);
    std::vector<std::size_t> readers;
    // Loans with the same key can have different concept sets. If loans 4 and 5 share a key and
    // only the set of loan 4 has the row's concept, readers holds just 4.
    for (const std::size_t i : found->second.indices())
      if (p.loans[i].concept_set != kNoConceptSet && capital_concept(p, p.loans[i]) == concept_code) readers.push_back(i);
    if (readers.empty()) continue;
    RowCheck row(s.get(),
                 [&found, &readers, concept_code](DataFault& f) {
                   f.table = "BALANCES";
                   f.key = loan_key_text(found->first) + ", CONCEPTO " + sql_quoted(concept_code);
                   f.loans = readers;
                 },
                 faults);
    row.amount(3, "Saldo");
  }
}

// LIB is read through SELECT * and its columns found by name, as the store answers the
// module's statement; a column that is not there reads as empty.
void check_movements(Database& db, const LoanIndex& index, std::vector<DataFault>& faults) {
  sqlite3_stmt* raw = nullptr;
  // The rowid comes first under a name of its own, so the columns of LIB start at 1. If the
  // statement cannot be prepared, for instance without a table LIB, no fault is noted here.
  if (sqlite3_prepare_v2(db.handle(), "SELECT rowid AS cuopr_rowid, * FROM LIB", -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return;
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> s(raw, sqlite3_finalize);
  // Gives the first column whose name matches without regard to ASCII case, or -1. The search
  // starts at 1 to pass over the added rowid.
  auto column = [&](const char* name) {
    for (int i = 1; i < sqlite3_column_count(raw); ++i)
      if (sqlite3_stricmp(sqlite3_column_name(raw, i), name) == 0) return i;
    return -1;
  };
  const int employee = column("EMPLEADO"), number = column("N_PRESTAMO"), date = column("FECHA"),
            valor = column("Valor"), abono = column("Abono"), marca = column("Marca");
  if (employee < 0 || number < 0) return;  // the statement itself will fail on it

  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    if (!is_text(raw, employee) || !is_text(raw, number)) continue;
    const auto found = index.by_key.find(LoanKey{column_text(raw, employee), column_text(raw, number)});
    if (found == index.by_key.end()) continue;
    // The rowid goes into the fault's key because one loan key may belong to several movements.
    const std::int64_t rowid = sqlite3_column_int64(raw, 0);
    RowCheck row(raw,
                 [&found, rowid](DataFault& f) {
                   f.table = "LIB";
                   f.key = "rowid " + std::to_string(rowid) + ", " + loan_key_text(found->first);
                   f.loans = found->second.indices();
                 },
                 faults);
    // The columns from here on are optional: one that LIB does not have is left unchecked.
    if (date >= 0) row.date(date, "FECHA");
    if (valor >= 0) row.amount(valor, "Valor");
    if (abono >= 0) row.amount(abono, "Abono");
    if (marca >= 0) row.text(marca, "Marca", lib_layout::Marca.width);
  }
  // The loop also ends on an error. Without this test a read that broke off halfway would pass for
  // a shorter table.
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("cannot read LIB: ") + sqlite3_errmsg(db.handle()));
}

}  // namespace

// Builds the index once for the three checks and appends their faults in the order HSL, BALANCES,
// LIB. Faults already in the list are kept.
void check_related_rows(Database& db, const Payroll& p, std::vector<DataFault>& faults) {
  const LoanIndex index(p);
  check_salary_records(db, index, faults);
  check_balances(db, p, index, faults);
  check_movements(db, index, faults);
}

}  // namespace cuopr::refhost
