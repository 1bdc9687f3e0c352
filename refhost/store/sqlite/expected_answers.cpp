/*
 * Answers salary and balance questions from two sorted buffers instead of a query each. expect()
 * takes the employees of the coming loans; the first question about one of them has within_read()
 * call read_from(), which scans both tables over a range of employees, and later questions in that
 * range are binary searches. A new expect() or a forget() makes the rows read unusable. Once a
 * scan proves to have walked a whole table, no further range is read for the life of the object.
 */
#include "refhost/store/sqlite/expected_answers.h"

#include <algorithm>
#include <tuple>

#include "refhost/store/sqlite/schema_check.h"

namespace cuopr::refhost {
namespace {

// False also when the column can't be found. Under NOCASE, say, a look-up of "ab" would find "AB",
// which the byte comparisons here would miss.
bool binary_column(sqlite3* db, const char* table, const char* column) {
  const char* collation = nullptr;
  return sqlite3_table_column_metadata(db, "main", table, column, nullptr, &collation, nullptr, nullptr, nullptr) ==
             SQLITE_OK &&
         collation != nullptr && sqlite3_stricmp(collation, "BINARY") == 0;
}

// A scan that stepped through a whole table found no index for its range: reading a run of
// loans would cost more than their look-ups.
bool scanned_a_whole_table(const Statement& s) {
  // The 0 leaves the counter running, so it covers each run of the statement so far, not just the
  // last.
  return sqlite3_stmt_status(s.get(), SQLITE_STMTSTATUS_FULLSCAN_STEP, 0) > 0;
}

}  // namespace

ExpectedAnswers::ExpectedAnswers(sqlite3* db) : db_(db) {}

ExpectedAnswers::~ExpectedAnswers() = default;

bool ExpectedAnswers::usable() {
  // Tests whether the answer is known, not whether it is yes: a false set by read_from() stands
  // and the schema isn't checked again.
  if (!usable_) {
    usable_ = declares_unique_key(db_, "HSL", {"EMPLEADO"}) &&
              declares_unique_key(db_, "BALANCES", {"EMPLEADO", "N_PRESTAMO", "CONCEPTO"}) &&
              binary_column(db_, "HSL", "EMPLEADO") && binary_column(db_, "BALANCES", "EMPLEADO") &&
              binary_column(db_, "BALANCES", "N_PRESTAMO") && binary_column(db_, "BALANCES", "CONCEPTO");
    if (*usable_) {
      salaries_scan_ = std::make_unique<Statement>(
          db_, "SELECT EMPLEADO, Base FROM HSL WHERE EMPLEADO >= ?1 AND EMPLEADO <= ?2 ORDER BY EMPLEADO");
      balances_scan_ = std::make_unique<Statement>(
          db_,
          "SELECT EMPLEADO, N_PRESTAMO, CONCEPTO, Saldo FROM BALANCES WHERE EMPLEADO >= ?1 AND EMPLEADO <= ?2 "
          "ORDER BY EMPLEADO, N_PRESTAMO, CONCEPTO");
    }
  }
  return *usable_;
}

void ExpectedAnswers::expect(const std::vector<ExpectedLoan>& loans) {
  read_ = false;
  next_ = 0;
  employees_.resize(loans.size());
  for (std::size_t i = 0; i < loans.size(); ++i) {
    // Numbers 9 and 10 arrive as "9", "10", but "10" sorts before "9" as text, so the list is
    // dropped and within_read() finds nothing to read.
    employees_[i].assign(loans[i].employee);
    // Loans in another order than their texts' (keys stored as numbers) are asked for one by one.
    if (i > 0 && employees_[i] < employees_[i - 1]) {
      employees_.clear();
      return;
    }
  }
}

// Needs a first below employees_.size() and the scans that usable() prepares.
void ExpectedAnswers::read_from(std::size_t first) {
  const std::size_t last = std::min(first + kLoansARead, employees_.size()) - 1;
  low_ = employees_[first];
  high_ = employees_[last];
  // Further loans of the last employee are covered by the same range, so they are passed over.
  // With first 0 and loans 60 to 66 of one employee, last is 63 and next_ becomes 67.
  std::size_t end = last + 1;
  while (end < employees_.size() && employees_[end] == high_) ++end;
  next_ = end;

  salaries_used_ = 0;
  salaries_scan_->bind(1, low_).bind(2, high_);
  while (salaries_scan_->step()) {
    if (sqlite3_column_type(salaries_scan_->get(), 0) != SQLITE_TEXT) continue;
    // The buffers grow but don't shrink, so their strings' storage is reused; entries past the
    // used count are left from earlier runs and must not be searched.
    if (salaries_used_ == salaries_.size()) salaries_.emplace_back();
    auto& [employee, base] = salaries_[salaries_used_++];
    employee.assign(column_text(salaries_scan_->get(), 0));
    base = column_amount(salaries_scan_->get(), 1);
  }
  const bool salaries_whole = scanned_a_whole_table(*salaries_scan_);
  // SQLite refuses new bindings on a statement that has been stepped and not reset.
  salaries_scan_->reset();

  balances_used_ = 0;
  balances_scan_->bind(1, low_).bind(2, high_);
  while (balances_scan_->step()) {
    sqlite3_stmt* s = balances_scan_->get();
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT || sqlite3_column_type(s, 1) != SQLITE_TEXT ||
        sqlite3_column_type(s, 2) != SQLITE_TEXT)
      continue;
    if (balances_used_ == balances_.size()) balances_.emplace_back();
    Balance& b = balances_[balances_used_++];
    b.employee.assign(column_text(s, 0));
    b.loan.assign(column_text(s, 1));
    b.concept_code.assign(column_text(s, 2));
    b.saldo = column_amount(s, 3);
  }
  const bool balances_whole = scanned_a_whole_table(*balances_scan_);
  balances_scan_->reset();
  read_ = true;
  if (salaries_whole || balances_whole) {
    // This run's rows are right; the next runs are asked for loan by loan.
    usable_ = false;
    employees_.clear();
  }
}

bool ExpectedAnswers::within_read(std::string_view employee) {
  if (read_ && employee >= low_ && employee <= high_) return true;
  if (employees_.empty() || !usable()) return false;
  // Questions asked in the expected order find their employee at next_ without a search. Others
  // are searched for, and a run may then start anywhere; an employee who isn't expected causes no
  // read.
  std::size_t first = next_;
  if (first >= employees_.size() || employees_[first] != employee) {
    const auto found = std::lower_bound(employees_.begin(), employees_.end(), employee,
                                        [](const std::string& e, std::string_view k) { return e < k; });
    if (found == employees_.end() || *found != employee) return false;
    first = static_cast<std::size_t>(found - employees_.begin());
  }
  read_from(first);
  return read_ && employee >= low_ && employee <= high_;
}

std::optional<std::optional<double>> ExpectedAnswers::salary_base(std::string_view employee) {
  if (!within_read(employee)) return std::nullopt;
  const auto end = salaries_.begin() + static_cast<std::ptrdiff_t>(salaries_used_);
  const auto found = std::lower_bound(salaries_.begin(), end, employee,
                                      [](const auto& row, std::string_view k) { return row.first < k; });
  // A record whose Base is NULL still gives a value, 0.0, and so differs from a missing record.
  if (found != end && found->first == employee) return std::optional<double>(found->second);
  return std::optional<double>();  // no salary record
}

std::optional<double> ExpectedAnswers::balance(std::string_view employee, std::string_view loan,
                                               std::string_view concept_code) {
  if (!within_read(employee)) return std::nullopt;
  using Key = std::tuple<std::string_view, std::string_view, std::string_view>;
  // The parts must stand in the order of the scan's ORDER BY, or the binary search would miss rows
  // that are there.
  const Key key{employee, loan, concept_code};
  auto key_of = [](const Balance& b) { return Key{b.employee, b.loan, b.concept_code}; };
  const auto end = balances_.begin() + static_cast<std::ptrdiff_t>(balances_used_);
  const auto found =
      std::lower_bound(balances_.begin(), end, key, [&](const Balance& b, const Key& k) { return key_of(b) < k; });
  if (found != end && key_of(*found) == key) return found->saldo;
  return 0.0;  // no balance row
}

}  // namespace cuopr::refhost
