#include "refhost/store/sqlite/results_commit.h"

#include <stdexcept>

#include "refhost/session/date_text.h"
#include "refhost/store/sqlite/sqlite_store.h"

namespace cuopr::refhost {
namespace {

constexpr int kBusyWaitMilliseconds = 10000;

class Transaction {
public:
  explicit Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (!done_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit() {
    db_.exec("COMMIT");
    done_ = true;
  }

private:
  Database& db_;
  bool done_ = false;
};

void bind_date(Statement& s, int index, const DateBytes& date, const Loan& loan) {
  if (date == DateBytes{0, 0, 0, 0}) {
    s.bind_null(index);
    return;
  }
  const auto text = date_bytes_text(date);
  if (!text) throw std::runtime_error(loan_name(loan) + ": the F_Ult_Int that the module left forms no date");
  s.bind(index, std::string_view(*text));
}

}  // namespace

CommitCounts commit_results(const std::string& db_path, const Payroll& p, const RunResults& results,
                            const std::optional<std::string>& employee) {
  Database db(db_path, false);
  sqlite3_busy_timeout(db.handle(), kBusyWaitMilliseconds);
  CommitCounts counts;
  Transaction transaction(db);

  Statement remove(db.handle(), "DELETE FROM RESULTS WHERE PERIODO = ?1 AND (?2 IS NULL OR EMPLEADO = ?2)");
  remove.bind(1, std::string_view(p.period.id));
  if (employee)
    remove.bind(2, std::string_view(*employee));
  else
    remove.bind_null(2);
  remove.step();
  counts.rows_replaced = static_cast<std::size_t>(sqlite3_changes(db.handle()));

  Statement insert(
      db.handle(),
      "INSERT INTO RESULTS (PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  Statement write_back(db.handle(),
                       "UPDATE MSP SET F_Ult_Int = ?1, Per_I = ?2 WHERE EMPLEADO = ?3 AND N_PRESTAMO = ?4");
  for (std::size_t i = 0; i < p.loans.size(); ++i) {
    const Loan& loan = p.loans[i];
    const RunResults::Loan r = results.loan(i);
    for (std::size_t seq = 0; seq < r.rows.size(); ++seq) {
      insert.reset();
      insert.bind(1, std::string_view(p.period.id)).bind(2, std::string_view(loan.employee));
      insert.bind(3, std::string_view(loan.number)).bind(4, static_cast<std::int64_t>(seq + 1));
      insert.bind(5, std::string_view(r.rows[seq].concept_code));
      bind_amount(insert, 6, r.rows[seq].amount);
      insert.step();
      ++counts.rows_stored;
    }
    if (!r.msp_filled) continue;
    write_back.reset();
    bind_date(write_back, 1, r.f_ult_int, loan);
    write_back.bind(2, static_cast<std::int64_t>(r.per_i));
    write_back.bind(3, std::string_view(loan.employee)).bind(4, std::string_view(loan.number));
    write_back.step();
    ++counts.loans_written_back;
  }
  transaction.commit();
  return counts;
}

}  // namespace cuopr::refhost
