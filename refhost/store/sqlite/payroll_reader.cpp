#include "refhost/store/sqlite/payroll_reader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <thread>
#include <tuple>

#include "host/calendar.h"
#include "host/host_records.h"
#include "refhost/store/record_fields.h"
#include "refhost/store/sqlite/row_check.h"
#include "refhost/store/sqlite/rowid_shares.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// A row of the period or its payroll type: every loan reads it.
FaultPlace whole_run(const char* table, std::string key) {
  return [table, key = std::move(key)](DataFault& f) {
    f.table = table;
    f.key = key;
    f.bars_whole_run = true;
  };
}

// A look-up takes the first row of its key; a database made without the schema's keys can
// hold more, of which the first would win without a word. Counts the rows after the first.
std::size_t more_rows_of_the_key(Statement& lookup) {
  std::size_t more = 0;
  while (lookup.step()) ++more;
  return more;
}

void read_period(Database& db, const std::string& id, Period& period, std::vector<DataFault>& faults) {
  period.id = id;
  const std::string key = "PERIODO " + sql_quoted(id);
  Statement cpr(db.handle(), "SELECT TNM, F_Ini, F_Fin FROM CPR WHERE PERIODO = ?1");
  cpr.bind(1, std::string_view(id));
  if (!cpr.step()) {
    faults.push_back(no_such_period(id));
    return;
  }
  const RecordBytes cpr_record{period.cpr.data(), CUOPR_CPR_SIZE};
  RowCheck row(cpr.get(), whole_run("CPR", key), faults);
  const std::size_t before = faults.size();
  period.payroll_type = std::string(row.key_text(0, "TNM"));
  const bool payroll_type_named = faults.size() == before;
  place_period_fields(cpr_record, row, 1);
  if (const std::size_t more = more_rows_of_the_key(cpr); more > 0)
    faults.push_back({"CPR", key, "PERIODO", sql_quoted(id), rows_with_one_key(more + 1), true, {}});
  if (!payroll_type_named) return;

  Statement tnm(db.handle(), "SELECT Divisor, Factor, Dias_Max FROM TNM WHERE TNM = ?1");
  tnm.bind(1, std::string_view(period.payroll_type));
  if (!tnm.step()) {
    faults.push_back(no_such_payroll_type(id, period.payroll_type));
    return;
  }
  const RecordBytes tnm_record{period.tnm.data(), CUOPR_TNM_SIZE};
  const std::string type_key = "TNM " + sql_quoted(period.payroll_type);
  RowCheck type(tnm.get(), whole_run("TNM", type_key), faults);
  place_payroll_type_fields(tnm_record, type);
  if (const std::size_t more = more_rows_of_the_key(tnm); more > 0)
    faults.push_back({"TNM", type_key, "TNM", sql_quoted(period.payroll_type), rows_with_one_key(more + 1), true, {}});
}

// A key column as messages name it: NULL, or the text (a BLOB's bytes as a text).
std::string key_literal(sqlite3_stmt* s, int column) {
  return sqlite3_column_type(s, column) == SQLITE_NULL ? "NULL" : sql_quoted(column_text(s, column));
}

Loan read_loan(sqlite3_stmt* s, std::size_t index, std::vector<DataFault>& faults) {
  Loan loan;
  const RecordBytes r{loan.msp.data(), CUOPR_MSP_SIZE};
  RowCheck row(
      s,
      [s, index](DataFault& f) {
        f.table = "MSP";
        f.key = "EMPLEADO " + key_literal(s, kEmpleado) + ", N_PRESTAMO " + key_literal(s, kPrestamo);
        f.loans = {index};
      },
      faults);
  // The key is checked before it is taken as text: once taken as text, a BLOB reads as one.
  write_nul_text(r, msp::EMPLEADO.offset, msp::EMPLEADO.width, row.text(kEmpleado, "EMPLEADO", msp::EMPLEADO.width));
  write_nul_text(r, msp::N_PRESTAMO.offset, msp::N_PRESTAMO.width,
                 row.text(kPrestamo, "N_PRESTAMO", msp::N_PRESTAMO.width));
  loan.employee = std::string(column_text(s, kEmpleado));
  loan.number = std::string(column_text(s, kPrestamo));
  row.key_text(kCmp, "CMP");
  place_loan_fields(r, row);
  return loan;
}

// Rows of one key follow each other in key order; each of them is a fault.
void check_duplicate_keys(const std::vector<Loan>& loans, std::vector<DataFault>& faults) {
  for (std::size_t first = 0; first < loans.size();) {
    std::size_t end = first + 1;
    while (end < loans.size() && loans[end].employee == loans[first].employee &&
           loans[end].number == loans[first].number)
      ++end;
    if (end - first > 1) {
      std::vector<std::size_t> barred;
      for (std::size_t i = first; i < end; ++i) barred.push_back(i);
      faults.push_back({"MSP", loan_name(loans[first]), "EMPLEADO, N_PRESTAMO",
                        sql_quoted(loans[first].employee) + ", " + sql_quoted(loans[first].number),
                        std::to_string(end - first) + " loans with the same key", false, barred});
    }
    first = end;
  }
}

using ConceptSetUsers = std::map<std::string, std::vector<std::size_t>, std::less<>>;  // key -> loans

// A loan whose MSP.CMP is NULL or a BLOB has a fault of its own and looks up no concept set.
void add_user(ConceptSetUsers& users, sqlite3_stmt* loan_row, std::size_t loan) {
  const int type = sqlite3_column_type(loan_row, kCmp);
  if (type == SQLITE_NULL || type == SQLITE_BLOB) return;
  const std::string_view concept_set = column_text(loan_row, kCmp);
  auto found = users.find(concept_set);
  if (found == users.end()) found = users.emplace(std::string(concept_set), std::vector<std::size_t>{}).first;
  found->second.push_back(loan);
}

void read_concept_sets(Database& db, const ConceptSetUsers& users, Payroll& p, std::vector<DataFault>& faults) {
  Statement s(db.handle(), "SELECT CPTO_K, CPTO_I, AjusteSld, CPTO_A, Valor_Min FROM CMP WHERE CMP = ?1");
  for (const auto& [key, loans] : users) {
    s.reset();
    s.bind(1, std::string_view(key));
    if (!s.step()) {
      for (const std::size_t i : loans) faults.push_back(no_such_concept_set(loan_name(p.loans[i]), i, key));
      continue;
    }
    ConceptSet set;
    set.key = key;
    const RecordBytes r{set.cmp.data(), CUOPR_CMP_SIZE};
    RowCheck row(
        s.get(),
        [&key, &loans](DataFault& f) {
          f.table = "CMP";
          f.key = "CMP " + sql_quoted(key);
          f.loans = loans;
        },
        faults);
    place_concept_set_fields(r, row, 0);
    if (const std::size_t more = more_rows_of_the_key(s); more > 0)
      faults.push_back(
          {"CMP", "CMP " + sql_quoted(key), "CMP", sql_quoted(key), rows_with_one_key(more + 1), false, loans});
    for (const std::size_t i : loans) p.loans[i].concept_set = p.concept_sets.size();
    p.concept_sets.push_back(std::move(set));
  }
}

constexpr const char* kLoanColumns =
    "EMPLEADO, N_PRESTAMO, CMP, F_Prestamo, Valor, Valor_P, Clase, I, Per_I, F_Ult_Int, Cuota, Porc_Cargo, Base_Dias";

bool binary_collation(Database& db, const char* column) {
  const char* collation = nullptr;
  return sqlite3_table_column_metadata(db.handle(), "main", "MSP", column, nullptr, &collation, nullptr, nullptr,
                                       nullptr) == SQLITE_OK &&
         collation != nullptr && sqlite3_stricmp(collation, "BINARY") == 0;
}

std::int64_t count_of(Database& db, const RowidRange& range) {
  Statement count(db.handle(), "SELECT count(*) FROM MSP" + range.where());
  return count.step() ? sqlite3_column_int64(count.get(), 0) : 0;
}

// What one share of MSP gave: the faults of its loans and the loans of each concept set, by
// their places in the payroll.
struct ShareRead {
  std::vector<DataFault> faults;
  ConceptSetUsers users;
  bool as_counted = true;  // as many loans as counted, their keys texts in key order
  std::exception_ptr failure;
};

// Has the kernel map the whole pages of storage that holds no objects yet, as writing them
// would, without touching it. Only a matter of speed: where the kernel cannot, the pages are
// mapped as the loans are made in them.
void map_pages(void* storage, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(storage);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes) / page * page;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

bool in_key_order(const Loan& before, const Loan& after) {
  return std::tie(before.employee, before.number) <= std::tie(after.employee, after.number);
}

// The loans read in rowid shares side by side, one connection each, each straight into its
// place. That place is right when MSP keeps its loans in key order: texts of the BINARY
// collation compare as their bytes, and the rows of one key follow in rowid order as the index
// keeps them, so rowid order is then the order of ORDER BY EMPLEADO, N_PRESTAMO. False when it
// is not so; the loans are then read in one ordered query instead.
bool read_loans_in_shares(Database& db, const std::string& db_path, unsigned parts, Payroll& p,
                          std::vector<DataFault>& faults, ConceptSetUsers& users) {
  if (!binary_collation(db, "EMPLEADO") || !binary_collation(db, "N_PRESTAMO")) return false;
  const std::vector<RowidRange> ranges = rowid_shares(db, "MSP", parts);
  if (ranges.size() < 2) return false;

  const std::size_t count = ranges.size();
  std::vector<std::size_t> first(count + 1, 0);
  std::vector<ShareRead> shares(count);
  // The readers count their shares, then the loans get their storage, whose pages the readers
  // have the kernel map side by side: a million loans are some 300 MB of fresh memory, whose
  // first touch costs a page fault a page. Then the loans are made in it and each reader reads
  // its own.
  bool storage_ready = false;
  std::barrier counted(static_cast<std::ptrdiff_t>(count), [&]() noexcept {
    for (std::size_t k = 0; k < count; ++k) first[k + 1] += first[k];
    try {
      p.loans.reserve(first[count]);
      storage_ready = true;
    } catch (...) {
      shares[0].failure = std::current_exception();
    }
  });
  std::barrier touched(static_cast<std::ptrdiff_t>(count), [&]() noexcept {
    try {
      if (storage_ready) p.loans.resize(first[count]);
    } catch (...) {
      storage_ready = false;
      shares[0].failure = std::current_exception();
    }
  });
  std::vector<std::thread> readers;
  for (std::size_t k = 0; k < count; ++k) {
    readers.emplace_back([&, k] {
      ShareRead& share = shares[k];
      std::unique_ptr<Database> own;
      try {
        own = std::make_unique<Database>(db_path, false, true);
        first[k + 1] = static_cast<std::size_t>(count_of(*own, ranges[k]));
      } catch (...) {
        share.failure = std::current_exception();
      }
      counted.arrive_and_wait();
      if (storage_ready) map_pages(p.loans.data() + first[k], (first[k + 1] - first[k]) * sizeof(Loan));
      touched.arrive_and_wait();
      if (!storage_ready || share.failure) return;
      try {
        Statement loans(own->handle(), std::string("SELECT ") + kLoanColumns + " FROM MSP" + ranges[k].where());
        std::size_t index = first[k];
        while (loans.step()) {
          sqlite3_stmt* row = loans.get();
          if (index == first[k + 1] || sqlite3_column_type(row, kEmpleado) != SQLITE_TEXT ||
              sqlite3_column_type(row, kPrestamo) != SQLITE_TEXT) {
            share.as_counted = false;
            return;
          }
          p.loans[index] = read_loan(row, index, share.faults);
          if (index > first[k] && !in_key_order(p.loans[index - 1], p.loans[index])) {
            share.as_counted = false;
            return;
          }
          add_user(share.users, row, index);
          ++index;
        }
        share.as_counted = index == first[k + 1];
      } catch (...) {
        share.failure = std::current_exception();
      }
    });
  }
  for (auto& reader : readers) reader.join();
  for (const auto& share : shares)
    if (share.failure) std::rethrow_exception(share.failure);
  for (std::size_t k = 0; k < count; ++k) {
    if (!shares[k].as_counted) return false;
    // Where one share ends and the next begins.
    if (first[k] > 0 && first[k] < first[k + 1] && !in_key_order(p.loans[first[k] - 1], p.loans[first[k]]))
      return false;
  }

  for (auto& share : shares) {
    faults.insert(faults.end(), std::make_move_iterator(share.faults.begin()),
                  std::make_move_iterator(share.faults.end()));
    for (auto& [set, loans] : share.users) {
      auto& all = users[set];
      all.insert(all.end(), loans.begin(), loans.end());
    }
  }
  return true;
}

}  // namespace

PayrollRead read_payroll(Database& db, const std::string& db_path, const std::string& period,
                         const std::optional<std::string>& employee, unsigned parts) {
  PayrollRead out;
  Payroll& p = out.payroll;
  read_period(db, period, p.period, out.faults);

  ConceptSetUsers users;
  if (parts <= 1 || employee || !read_loans_in_shares(db, db_path, parts, p, out.faults, users)) {
    p.loans.clear();
    Statement loans(db.handle(), std::string("SELECT ") + kLoanColumns +
                                     " FROM MSP WHERE ?1 IS NULL OR EMPLEADO = ?1 ORDER BY EMPLEADO, N_PRESTAMO");
    if (employee)
      loans.bind(1, std::string_view(*employee));
    else
      loans.bind_null(1);
    while (loans.step()) {
      const std::size_t index = p.loans.size();
      p.loans.push_back(read_loan(loans.get(), index, out.faults));
      add_user(users, loans.get(), index);
    }
  }
  check_duplicate_keys(p.loans, out.faults);
  read_concept_sets(db, users, p, out.faults);
  return out;
}

}  // namespace cuopr::refhost
