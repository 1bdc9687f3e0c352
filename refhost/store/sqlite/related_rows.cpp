// The rows that the routines and the statement on LIB read for the loans, found the way
// those read them: texts equal byte for byte (SQL = on TEXT), concept codes without their
// trailing blanks.
#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>
#include <thread>

#include "host/host_records.h"
#include "refhost/session/lib_layout.h"
#include "refhost/store/sqlite/loan_index.h"
#include "refhost/store/sqlite/payroll_reader.h"
#include "refhost/store/sqlite/row_check.h"
#include "refhost/store/sqlite/rowid_shares.h"
#include "refhost/store/sqlite/schema_check.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// The rows of each key that the scans met, where the table does not keep its key unique (a
// database made without the schema's constraints); the readers of the shares count side by side.
class KeyCounts {
public:
  // Where the key is not to be counted the vector stays empty, and that emptiness is what wanted()
  // goes by. The size is fixed here because atomics can be neither copied nor moved; each count
  // starts at zero.
  KeyCounts(bool wanted, std::size_t keys) : counts_(wanted ? keys : 0) {}
  bool wanted() const { return !counts_.empty(); }
  void count(std::size_t key) {
    // Relaxed order is enough: nothing else is handed over through the counts, and they are read
    // only after the readers have been joined.
    if (wanted()) counts_[key].fetch_add(1, std::memory_order_relaxed);
  }
  // Call it only when wanted() holds; otherwise counts_ has no elements and every key is out of
  // range.
  std::uint32_t rows(std::size_t key) const { return counts_[key].load(std::memory_order_relaxed); }

private:
  std::vector<std::atomic<std::uint32_t>> counts_;
};

// Turns away NULL, numbers and BLOBs, which column_text would convert into a text that might then
// equal a key. It has to come before the value is taken as text, since a conversion can change the
// type that SQLite reports.
bool is_text(sqlite3_stmt* s, int column) { return column >= 0 && sqlite3_column_type(s, column) == SQLITE_TEXT; }

// A text value as it stands; read through the value, one call into the statement a column.
std::string_view value_text(sqlite3_value* v) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view{};
}

// The loan must have a concept set, since its number is used as an index unchecked. The view
// points into the payroll's own record, so it stays good as long as the payroll does; the
// const_cast only serves RecordBytes, and nothing is written through it.
std::string_view capital_concept(const Payroll& p, const Loan& loan) {
  const auto& cmp = p.concept_sets[loan.concept_set].cmp;
  const RecordBytes r{const_cast<std::uint8_t*>(cmp.data()), CUOPR_CMP_SIZE};
  return clip(text_of(r, cmp::CPTO_K));
}

std::string loan_key_text(const LoanKey& key) {
  return "EMPLEADO " + sql_quoted(key.first) + ", N_PRESTAMO " + sql_quoted(key.second);
}

void check_salary_records(Database& db, const RowidRange& range, const LoanIndex& index, KeyCounts& counts,
                          std::vector<DataFault>& faults) {
  Statement s(db.handle(), "SELECT EMPLEADO, Base FROM HSL" + range.where());
  const LoanGroups<std::string_view>::Group* found = nullptr;
  while (s.step()) {
    if (!is_text(s.get(), 0)) continue;
    // The group found last is handed to the search, null until a first row matches. A row that
    // matches no loan leaves it where it was.
    const auto* group = index.by_employee.find_from(found, column_text(s.get(), 0));
    if (group == nullptr) continue;
    found = group;
    // Counted before Base is checked, so a row with a faulty amount still counts towards a
    // repeated key.
    counts.count(index.by_employee.position(group));
    RowCheck row(
        s.get(),
        [&found](DataFault& f) {
          f.table = "HSL";
          f.key = "EMPLEADO " + sql_quoted(found->first);
          f.loans = found->second.indices();
        },
        faults);
    // The amount itself is dropped; the call is made for the fault that it may add.
    row.amount(1, "Base");
  }
}

void check_balances(Database& db, const RowidRange& range, const Payroll& p, const LoanIndex& index, KeyCounts& counts,
                    std::vector<DataFault>& faults) {
  Statement s(db.handle(), "SELECT EMPLEADO, N_PRESTAMO, CONCEPTO, Saldo FROM BALANCES" + range.where());
  const LoanGroups<LoanKey>::Group* found = nullptr;
  // The loans whose capital balance the current row is. It can be fewer than the loans of the key:
  // if loans 4 and 5 share a key but have the capital concepts A and B, a row with concept A
  // concerns loan 4 alone.
  std::vector<std::size_t> readers;
  while (s.step()) {
    if (!is_text(s.get(), 0) || !is_text(s.get(), 1) || !is_text(s.get(), 2)) continue;
    const auto* group = index.by_key.find_from(found, LoanKey{column_text(s.get(), 0), column_text(s.get(), 1)});
    if (group == nullptr) continue;
    found = group;
    const std::string_view concept_code = column_text(s.get(), 2);
    readers.clear();
    // The loans of one key lie side by side in the payroll, so first and count give their places.
    // The test for kNoConceptSet must come first, as capital_concept would index with it.
    for (std::size_t i = found->second.first; i < found->second.first + found->second.count; ++i)
      if (p.loans[i].concept_set != kNoConceptSet && capital_concept(p, p.loans[i]) == concept_code)
        readers.push_back(i);
    if (readers.empty()) continue;
    // Counted by loan and not by key group, because loans of one key can look up different
    // concepts.
    for (const std::size_t i : readers) counts.count(i);
    RowCheck row(
        s.get(),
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
void check_movements(Database& db, const RowidRange& range, const LoanIndex& index, std::vector<DataFault>& faults) {
  sqlite3_stmt* raw = nullptr;
  const std::string sql = "SELECT rowid AS cuopr_rowid, * FROM LIB" + range.where();
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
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

  const LoanGroups<LoanKey>::Group* found = nullptr;
  // One check for every row: its fault place reads the row and the group found for it when a
  // fault is noted.
  RowCheck row(
      raw,
      [&found, raw](DataFault& f) {
        f.table = "LIB";
        f.key = "rowid " + std::to_string(sqlite3_column_int64(raw, 0)) + ", " + loan_key_text(found->first);
        f.loans = found->second.indices();
      },
      faults);
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    sqlite3_value* const employee_value = sqlite3_column_value(raw, employee);
    sqlite3_value* const number_value = sqlite3_column_value(raw, number);
    if (sqlite3_value_type(employee_value) != SQLITE_TEXT || sqlite3_value_type(number_value) != SQLITE_TEXT) continue;
    const auto* group = index.by_key.find_from(found, LoanKey{value_text(employee_value), value_text(number_value)});
    if (group == nullptr) continue;
    found = group;
    if (date >= 0) row.date(date, "FECHA");
    if (valor >= 0) row.amount(valor, "Valor");
    if (abono >= 0) row.amount(abono, "Abono");
    if (marca >= 0) row.text(marca, "Marca", lib_layout::Marca.width);
  }
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("cannot read LIB: ") + sqlite3_errmsg(db.handle()));
}

// The keys that the scans met more than once: the routine's look-up would read one of the rows.
void report_rows_of_one_key(const Payroll& p, const LoanIndex& index, const KeyCounts& salaries,
                            const KeyCounts& balances, std::vector<DataFault>& faults) {
  // Walks the index and not the rows, so the order of these faults does not depend on which reader
  // met a row first. A key with three rows gives one fault that names three rows, not three
  // faults.
  if (salaries.wanted())
    for (std::size_t g = 0; g < index.by_employee.size(); ++g)
      if (const std::uint32_t rows = salaries.rows(g); rows > 1) {
        const auto& [employee, loans] = index.by_employee[g];
        faults.push_back({"HSL", "EMPLEADO " + sql_quoted(employee), "EMPLEADO", sql_quoted(employee),
                          rows_with_one_key(rows), false, loans.indices()});
      }
  if (balances.wanted())
    for (std::size_t i = 0; i < p.loans.size(); ++i)
      if (const std::uint32_t rows = balances.rows(i); rows > 1) {
        const Loan& loan = p.loans[i];
        // A loan without a concept set does not get this far: check_balances never counts for it,
        // so its rows stay at 0.
        const std::string_view concept_code = capital_concept(p, loan);
        faults.push_back({"BALANCES",
                          loan_name(loan) + ", CONCEPTO " + sql_quoted(concept_code),
                          "EMPLEADO, N_PRESTAMO, CONCEPTO",
                          sql_quoted(loan.employee) + ", " + sql_quoted(loan.number) + ", " + sql_quoted(concept_code),
                          rows_with_one_key(rows),
                          false,
                          {i}});
      }
}

}  // namespace

// With several parts, each table is read in rowid shares by as many threads, each on a
// connection of its own (only reads: the module is not called here); the faults are put
// together table by table and share by share, in the order that one reader finds them.
void check_related_rows(Database& db, const std::string& db_path, const Payroll& p, std::vector<DataFault>& faults,
                        unsigned parts) {
  check_settings_rows(db, p, faults);
  const LoanIndex index(p, parts > 1);
  // One set of counts serves all the readers, since the rows of a key can fall into different
  // shares: one row met in each of two shares makes 2, which neither share could tell by itself.
  KeyCounts salary_keys(!declares_unique_key(db, "HSL", {"EMPLEADO"}), index.by_employee.size());
  KeyCounts balance_keys(!declares_unique_key(db, "BALANCES", {"EMPLEADO", "N_PRESTAMO", "CONCEPTO"}), p.loans.size());
  const std::vector<RowidRange> salaries = rowid_shares(db, "HSL", parts);
  const std::vector<RowidRange> balances = rowid_shares(db, "BALANCES", parts);
  const std::vector<RowidRange> movements = rowid_shares(db, "LIB", parts);
  // Reads on the caller's connection, with no threads. The first range of each table has to cover
  // the whole table here.
  if (parts <= 1) {
    check_salary_records(db, salaries[0], index, salary_keys, faults);
    check_balances(db, balances[0], p, index, balance_keys, faults);
    check_movements(db, movements[0], index, faults);
    report_rows_of_one_key(p, index, salary_keys, balance_keys, faults);
    return;
  }

  struct Share {
    std::vector<DataFault> salaries, balances, movements;
    std::exception_ptr failure;
  };
  // Sized once before the threads start and not resized after, so each reader can write to its own
  // element without a lock.
  std::vector<Share> shares(parts);
  std::vector<std::thread> readers;
  for (unsigned i = 0; i < parts; ++i) {
    readers.emplace_back([&, i] {
      try {
        Database own(db_path, false, true);
        // A table can be cut into fewer ranges than there are parts; the readers left over skip
        // that table.
        if (i < salaries.size()) check_salary_records(own, salaries[i], index, salary_keys, shares[i].salaries);
        if (i < balances.size()) check_balances(own, balances[i], p, index, balance_keys, shares[i].balances);
        if (i < movements.size()) check_movements(own, movements[i], index, shares[i].movements);
      } catch (...) {
        // An exception that left the thread's function would end the process, so it is kept for
        // the calling thread.
        shares[i].failure = std::current_exception();
      }
    });
  }
  // All are joined before anything is rethrown: destroying a thread that is still joinable ends
  // the process. If several failed, the lowest share's failure is the one thrown, and no share's
  // faults are added.
  for (auto& reader : readers) reader.join();
  for (const auto& share : shares)
    if (share.failure) std::rethrow_exception(share.failure);
  for (auto part : {&Share::salaries, &Share::balances, &Share::movements})
    for (auto& share : shares) faults.insert(faults.end(), (share.*part).begin(), (share.*part).end());
  // Only now are the counts final, with every share read.
  report_rows_of_one_key(p, index, salary_keys, balance_keys, faults);
}

}  // namespace cuopr::refhost
