// The close of a committed period, whatever engine holds it: what the close reads of the loans'
// ledger inside its transaction, the values that it changes (each with the value as it was, so
// that a reopen puts it back), and the record that it leaves.
//
// The ledger of a loan (docs/schema.md, "The loan's ledger"): BALANCES.Saldo is the balance of
// its capital concept at the start of the period; its counted LIB rows (a mark, Valor above 0)
// are movements not yet in that balance. Closing the period moves the balance on to the start
// of the next one: less the posted capital (its payable amount) and the counted movements, whose
// marks are then cleared so that they count once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cuopr::refhost {

// Which steps a close takes; each may be left out for a payroll whose ledger does it elsewhere.
struct CloseSteps {
  bool move_dates = true;       // MSP.F_Ult_Int to the period's last day of interest
  bool take_capital = true;     // the posted capital off BALANCES.Saldo
  bool apply_movements = true;  // the counted LIB rows into BALANCES.Saldo, their marks cleared
};

// A counted movement of LIB, and where its row is.
struct LedgerMovement {
  std::int64_t row_id = 0;          // SQLite: the rowid; PostgreSQL: unused (0)
  std::string place;                // PostgreSQL: the row's ctid within the close's transaction
  std::optional<std::string> date;  // FECHA as stored; none: NULL
  double amount = 0.0;              // Valor
  double credit = 0.0;              // Abono
  std::string mark;                 // Marca
};

// One loan of MSP as the close reads it.
struct LedgerLoan {
  std::string employee;
  std::string number;
  std::string capital_concept;               // CMP.CPTO_K, trailing blanks removed; empty: none
  std::string interest_concept;              // CMP.CPTO_I, trailing blanks removed; empty: none
  std::optional<std::string> last_interest;  // MSP.F_Ult_Int as stored; none: NULL
  bool charged_interest = false;             // a committed row of its interest concept
  std::int64_t capital_payable = 0;          // the payable of its committed capital rows
  std::optional<double> balance;             // BALANCES.Saldo of its capital concept; none: no row
  std::vector<LedgerMovement> movements;     // counted, in the order of FECHA
};

// What a close reads, inside its transaction.
struct CloseLedger {
  std::string period;
  std::string first_day;  // CPR.F_Ini, "YYYY-MM-DD"
  std::string last_day;   // CPR.F_Fin
  double day_limit = 0;   // TNM.Dias_Max
  int decimals = 2;
  std::int64_t last_run = 0;      // the period's last committed run; 0: none
  std::vector<LedgerLoan> loans;  // in the order EMPLEADO, N_PRESTAMO
};

// A value of a column: NULL, a text (a date) or an amount.
using ColumnValue = std::variant<std::monostate, std::string, double>;

// A value that the close changes, and where: MSP.F_Ult_Int of a loan, BALANCES.Saldo of a loan's
// capital concept, LIB.Marca of a movement.
struct ValueChange {
  std::string table;  // "MSP", "BALANCES", "LIB"
  std::string column;
  std::string employee;
  std::string number;
  std::string concept_code;  // BALANCES: CONCEPTO
  LedgerMovement movement;   // LIB: the row as it was before
  ColumnValue before;
  ColumnValue after;
};

// The record of a close.
struct CloseRecord {
  std::int64_t close = 0;  // 1, 2, ... the store numbers them
  std::string period;
  std::string closed_at;  // UTC, "2024-02-01T10:15:03Z"
  std::string closed_by;  // "user@host"
  std::int64_t run = 0;   // the run that it closed
  std::string steps;      // "dates,capital,movements"
  std::size_t dates_moved = 0;
  std::size_t balances_changed = 0;
  std::size_t movements_applied = 0;
  std::optional<std::string> reopened_at;
};

// What a close changes: its values, and the loans whose balance falls below 0.
struct ClosePlan {
  std::vector<ValueChange> changes;
  std::vector<std::string> below_zero;  // loan names with the balance they would have
  std::size_t dates_moved = 0;
  std::size_t balances_changed = 0;
  std::size_t movements_applied = 0;
  std::int64_t capital_taken = 0;    // minor units
  std::int64_t movements_taken = 0;  // minor units
};

// The period's last day of interest: F_Fin, or F_Ini + Dias_Max - 1 where the day limit
// shortens the period. Throws std::runtime_error when the period's dates form no date.
std::string last_day_of_interest(const CloseLedger& ledger);

// The changes that a close of these steps makes to the ledger. Throws std::runtime_error when
// an amount cannot be counted in whole minor units.
ClosePlan plan_close(const CloseLedger& ledger, const CloseSteps& steps);

// "dates,capital,movements": the steps as a record keeps them.
std::string steps_text(const CloseSteps& steps);

// The close of a period, in one transaction: begun by Store::begin_close (which reads the
// ledger), applied, committed. One destroyed before commit() rolls back.
class PeriodClose {
public:
  virtual ~PeriodClose() = default;
  virtual const CloseLedger& ledger() const = 0;
  // Writes the changes and the record of the close (with every value as it was).
  virtual void apply(const std::vector<ValueChange>& changes, CloseRecord& record) = 0;
  virtual void commit() = 0;
};

// The period that follows `after` (its CPR row): the next calendar month when `after` spans one
// whole month, else as many days from the day after its last; of the same payroll type. Throws
// std::runtime_error when its dates form no date.
struct NewPeriod {
  std::string id, payroll_type, first_day, last_day;
};
NewPeriod period_after(const std::string& id, const std::string& payroll_type, const std::string& first_day,
                       const std::string& last_day);

// What a reopen did, or why it did not.
struct ReopenOutcome {
  std::optional<CloseRecord> close;  // the close that was undone; none: the period is not closed
  std::vector<std::string> changed;  // the rows that changed since the close (nothing undone)
  std::size_t values_restored = 0;
};

}  // namespace cuopr::refhost
