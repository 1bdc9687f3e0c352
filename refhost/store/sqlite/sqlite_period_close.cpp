/*
 * Closes a payroll period on an SQLite database and can take that close back. A close reads a
 * ledger of the period's loans, writes the changes it is handed and logs the value before and
 * after each one; a reopen walks that log and puts the earlier values back, provided each place
 * still holds what the close wrote. Each runs in one transaction, so it takes effect as a whole or
 * not at all. The other functions find the close in force and check whether a new period fits.
 */
#include "refhost/store/sqlite/sqlite_period_close.h"

#include <cstring>
#include <stdexcept>

#include "refhost/store/sqlite/results_commit.h"
#include "refhost/store/sqlite/stored_results.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// Before_Value and After_Value have no declared type, so SQLite stores a text as text and a number
// as a number without converting either, which the exact comparison at a reopen relies on. A NULL
// in Reopened_At marks a close in force. IF NOT EXISTS lets each close run the whole script.
constexpr const char* kCloseTablesSql = R"SQL(
CREATE TABLE IF NOT EXISTS PERIOD_CLOSES (
  CLOSE             INTEGER PRIMARY KEY,
  PERIODO           TEXT NOT NULL,
  Closed_At         TEXT NOT NULL,
  Closed_By         TEXT NOT NULL,
  RUN               INTEGER NOT NULL,
  Steps             TEXT NOT NULL,
  Dates_Moved       INTEGER NOT NULL,
  Balances_Changed  INTEGER NOT NULL,
  Movements_Applied INTEGER NOT NULL,
  Reopened_At       TEXT);
CREATE TABLE IF NOT EXISTS PERIOD_CLOSE_VALUES (
  CLOSE       INTEGER NOT NULL,
  SEQ         INTEGER NOT NULL,
  TABLE_NAME  TEXT NOT NULL,
  COLUMN_NAME TEXT NOT NULL,
  EMPLEADO    TEXT NOT NULL,
  N_PRESTAMO  TEXT NOT NULL,
  CONCEPTO    TEXT,
  LIB_ROWID   INTEGER,
  Before_Value,
  After_Value,
  PRIMARY KEY (CLOSE, SEQ));
)SQL";

// Only trailing spaces go, so that codes padded to different widths compare equal: "A1  " becomes
// "A1", and a text of nothing but spaces becomes empty.
std::string rtrimmed(std::string_view text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

bool has_mark(std::string_view mark) { return mark.find_first_not_of(' ') != std::string_view::npos; }

// Keeps NULL apart from an empty text, which a plain read of the column would blur.
std::optional<std::string> optional_text(sqlite3_stmt* s, int column) {
  if (sqlite3_column_type(s, column) == SQLITE_NULL) return std::nullopt;
  return std::string(column_text(s, column));
}

// The last branch is the empty alternative of the value, which is stored as NULL. column_value()
// reads back what is bound here.
void bind_value(Statement& s, int index, const ColumnValue& value) {
  if (const auto* text = std::get_if<std::string>(&value))
    s.bind(index, std::string_view(*text));
  else if (const auto* amount = std::get_if<double>(&value))
    bind_amount(s, index, *amount);
  else
    s.bind_null(index);
}

ColumnValue column_value(sqlite3_stmt* s, int column) {
  switch (sqlite3_column_type(s, column)) {
    case SQLITE_NULL: return std::monostate{};
    case SQLITE_TEXT: {
      const std::string_view text = column_text(s, column);
      if (text == "nan" || text == "inf" || text == "-inf") return column_amount(s, column);
      return std::string(text);
    }
    default: return column_amount(s, column);
  }
}

// Kinds must agree first: the text 5 is not the number 5. Doubles are compared by their bytes, so
// a NaN equals the same NaN, which == would deny, while 0.0 and -0.0 count as different.
bool same_value(const ColumnValue& a, const ColumnValue& b) {
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<double>(&a)) {
    const double y = std::get<double>(b);
    return std::memcmp(x, &y, sizeof y) == 0;
  }
  return a == b;
}

// Must follow the UPDATE directly, as sqlite3_changes tells of the latest write only. SQLite
// counts a matched row even when its value stays the same, so 0 really means that no row matched.
// More than one row is refused as well.
void changed_one_row(Database& db, const ValueChange& c) {
  if (sqlite3_changes(db.handle()) != 1)
    throw std::runtime_error("the close could not write " + c.table + "." + c.column + " of EMPLEADO " +
                             sql_quoted(c.employee) + ", N_PRESTAMO " + sql_quoted(c.number) +
                             ": its row is not there");
}

// Gathers what a close is worked out from: the period's dates and day limit, the money decimals,
// the last run that counts, and for each loan its results, balance and marked movements. The
// caller must hold the transaction already, or these reads could come from different states of the
// file.
CloseLedger read_ledger(Database& db, const std::string& period) {
  CloseLedger ledger;
  ledger.period = period;
  {
    // An inner join: a period whose TNM has no row in table TNM is refused just like one that is
    // not in CPR.
    Statement p(db.handle(),
                "SELECT p.F_Ini, p.F_Fin, t.Dias_Max FROM CPR p JOIN TNM t ON t.TNM = p.TNM WHERE p.PERIODO = ?1");
    p.bind(1, std::string_view(period));
    if (!p.step()) throw std::runtime_error("no period PERIODO " + sql_quoted(period) + " in CPR with its TNM");
    ledger.first_day = column_text(p.get(), 0);
    ledger.last_day = column_text(p.get(), 1);
    ledger.day_limit = column_amount(p.get(), 2);
  }
  ledger.decimals = read_money_settings(db).decimals;
  // Either table may be missing, and a query naming a missing table would fail to prepare.
  // Reverted runs do not count: with runs 3, 4 and 5, and 5 in RUN_REVERTS, the last run is 4. It
  // is 0 when no run is left.
  if (table_exists(db, "LIQUIDATION_RUNS")) {
    const bool reverts = table_exists(db, "RUN_REVERTS");
    Statement run(db.handle(), std::string("SELECT coalesce(max(RUN), 0) FROM LIQUIDATION_RUNS WHERE PERIODO = ?1") +
                                   (reverts ? " AND RUN NOT IN (SELECT RUN FROM RUN_REVERTS)" : ""));
    run.bind(1, std::string_view(period));
    if (run.step()) ledger.last_run = sqlite3_column_int64(run.get(), 0);
  }
  // A loan whose CMP has no row in table CMP drops out of this join and so out of the ledger.
  Statement loans(db.handle(),
                  "SELECT m.EMPLEADO, m.N_PRESTAMO, c.CPTO_K, c.CPTO_I, m.F_Ult_Int FROM MSP m JOIN CMP c ON c.CMP = "
                  "m.CMP ORDER BY m.EMPLEADO, m.N_PRESTAMO");
  Statement rows(db.handle(),
                 "SELECT CONCEPTO, Payable FROM RESULTS WHERE PERIODO = ?1 AND EMPLEADO = ?2 AND N_PRESTAMO = ?3");
  Statement balance(db.handle(),
                    "SELECT Saldo FROM BALANCES WHERE EMPLEADO = ?1 AND N_PRESTAMO = ?2 AND CONCEPTO = ?3");
  Statement movements(db.handle(),
                      "SELECT rowid, FECHA, Valor, Abono, Marca FROM LIB WHERE EMPLEADO = ?1 AND N_PRESTAMO = ?2 "
                      "ORDER BY FECHA, rowid");
  while (loans.step()) {
    LedgerLoan loan;
    loan.employee = column_text(loans.get(), 0);
    loan.number = column_text(loans.get(), 1);
    loan.capital_concept = rtrimmed(column_text(loans.get(), 2));
    loan.interest_concept = rtrimmed(column_text(loans.get(), 3));
    loan.last_interest = optional_text(loans.get(), 4);
    // The inner statements are prepared once and run again for each loan. The reset comes first,
    // because SQLite refuses to bind to a statement that is still in the middle of its rows.
    rows.reset();
    rows.bind(1, std::string_view(period)).bind(2, std::string_view(loan.employee));
    rows.bind(3, std::string_view(loan.number));
    while (rows.step()) {
      const std::string code = rtrimmed(column_text(rows.get(), 0));
      // The test for an empty concept keeps a loan without one from matching a result whose code
      // is blank. Capital is added up, since a loan may have several result rows with that code.
      if (!loan.interest_concept.empty() && code == loan.interest_concept) loan.charged_interest = true;
      if (!loan.capital_concept.empty() && code == loan.capital_concept)
        loan.capital_payable += sqlite3_column_int64(rows.get(), 1);
    }
    // Without a capital concept there is no balance to look up, and the loan's movements are not
    // read either.
    if (!loan.capital_concept.empty()) {
      balance.reset();
      balance.bind(1, std::string_view(loan.employee)).bind(2, std::string_view(loan.number));
      balance.bind(3, std::string_view(loan.capital_concept));
      if (balance.step()) loan.balance = column_amount(balance.get(), 0);
      movements.reset();
      movements.bind(1, std::string_view(loan.employee)).bind(2, std::string_view(loan.number));
      while (movements.step()) {
        // The rowid is kept because apply() finds the LIB row by it when it changes the mark.
        LedgerMovement m{.row_id = sqlite3_column_int64(movements.get(), 0),
                         .place = {},
                         .date = optional_text(movements.get(), 1),
                         .amount = column_amount(movements.get(), 2),
                         .credit = column_amount(movements.get(), 3),
                         .mark = std::string(column_text(movements.get(), 4))};
        // Kept only with a mark that is not blank and an amount above zero: mark "X" with 100
        // stays, while blank with 100 and "X" with 0 are left out. A NaN amount fails the
        // comparison too.
        if (has_mark(m.mark) && m.amount > 0.0) loan.movements.push_back(std::move(m));
      }
    }
    ledger.loans.push_back(std::move(loan));
  }
  return ledger;
}

// Holds the database by reference, so the database must outlive it. The transaction is a member
// set up before the ledger is read, and it stays open through apply() until commit() or the end of
// the object.
class SqlitePeriodClose : public PeriodClose {
public:
  SqlitePeriodClose(Database& db, const std::string& period, std::int64_t data_version_read)
      : db_(db), transaction_(db, data_version_read) {
    ledger_ = read_ledger(db_, period);
  }
  const CloseLedger& ledger() const override { return ledger_; }

  // Writes the close's record, then for each change updates the row, checks that it was there and
  // logs both values. A throw halfway leaves the transaction uncommitted. The number given to the
  // close is handed back in r.close.
  void apply(const std::vector<ValueChange>& changes, CloseRecord& r) override {
    db_.exec(kCloseTablesSql);
    // Reopened closes keep their rows, so their numbers are not given out again: after closes 1
    // and 2 the next is 3, and the first of all is 1. The open transaction keeps another writer
    // from taking the same number.
    Statement next(db_.handle(), "SELECT coalesce(max(CLOSE), 0) + 1 FROM PERIOD_CLOSES");
    next.step();
    r.close = sqlite3_column_int64(next.get(), 0);
    Statement record(db_.handle(),
                     "INSERT INTO PERIOD_CLOSES (CLOSE, PERIODO, Closed_At, Closed_By, RUN, Steps, Dates_Moved, "
                     "Balances_Changed, Movements_Applied) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    record.bind(1, r.close).bind(2, std::string_view(r.period)).bind(3, std::string_view(r.closed_at));
    record.bind(4, std::string_view(r.closed_by)).bind(5, r.run).bind(6, std::string_view(r.steps));
    record.bind(7, static_cast<std::int64_t>(r.dates_moved)).bind(8, static_cast<std::int64_t>(r.balances_changed));
    record.bind(9, static_cast<std::int64_t>(r.movements_applied));
    record.step();
    Statement value(db_.handle(),
                    "INSERT INTO PERIOD_CLOSE_VALUES (CLOSE, SEQ, TABLE_NAME, COLUMN_NAME, EMPLEADO, N_PRESTAMO, "
                    "CONCEPTO, LIB_ROWID, Before_Value, After_Value) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    Statement date(db_.handle(), "UPDATE MSP SET F_Ult_Int = ?1 WHERE EMPLEADO = ?2 AND N_PRESTAMO = ?3");
    Statement saldo(db_.handle(),
                    "UPDATE BALANCES SET Saldo = ?1 WHERE EMPLEADO = ?2 AND N_PRESTAMO = ?3 AND CONCEPTO = ?4");
    Statement mark(db_.handle(), "UPDATE LIB SET Marca = ?1 WHERE rowid = ?2");
    std::int64_t seq = 0;
    for (const ValueChange& c : changes) {
      // The table alone decides which column is written: F_Ult_Int, Saldo or, for any table other
      // than these two, Marca in LIB. c.column goes only into the log and the error text, so a new
      // kind of change needs a branch here and in reopen_sqlite_period().
      if (c.table == "MSP") {
        date.reset();
        bind_value(date, 1, c.after);
        date.bind(2, std::string_view(c.employee)).bind(3, std::string_view(c.number));
        date.step();
      } else if (c.table == "BALANCES") {
        saldo.reset();
        bind_value(saldo, 1, c.after);
        saldo.bind(2, std::string_view(c.employee)).bind(3, std::string_view(c.number));
        saldo.bind(4, std::string_view(c.concept_code));
        saldo.step();
      } else {
        mark.reset();
        bind_value(mark, 1, c.after);
        mark.bind(2, c.movement.row_id);
        mark.step();
      }
      // Has to come before the log entry below, whose INSERT would replace the count with its own.
      changed_one_row(db_, c);
      value.reset();
      // SEQ counts from 1 within the close and forms the primary key with CLOSE; a reopen goes
      // through the values in this order.
      value.bind(1, r.close).bind(2, ++seq).bind(3, std::string_view(c.table)).bind(4, std::string_view(c.column));
      value.bind(5, std::string_view(c.employee)).bind(6, std::string_view(c.number));
      // The concept is part of the key only in BALANCES, and the rowid identifies a row only in
      // LIB; elsewhere they are stored as NULL.
      if (c.table == "BALANCES")
        value.bind(7, std::string_view(c.concept_code));
      else
        value.bind_null(7);
      if (c.table == "LIB")
        value.bind(8, c.movement.row_id);
      else
        value.bind_null(8);
      bind_value(value, 9, c.before);
      bind_value(value, 10, c.after);
      value.step();
    }
  }

  void commit() override { transaction_.commit(); }

private:
  Database& db_;
  SqliteResultsCommit::Transaction transaction_;
  CloseLedger ledger_;
};

// Reads by position, so the order here must match the column list in sqlite_close_in_force().
CloseRecord close_record(sqlite3_stmt* s) {
  CloseRecord r;
  r.close = sqlite3_column_int64(s, 0);
  r.period = column_text(s, 1);
  r.closed_at = column_text(s, 2);
  r.closed_by = column_text(s, 3);
  r.run = sqlite3_column_int64(s, 4);
  r.steps = column_text(s, 5);
  r.dates_moved = static_cast<std::size_t>(sqlite3_column_int64(s, 6));
  r.balances_changed = static_cast<std::size_t>(sqlite3_column_int64(s, 7));
  r.movements_applied = static_cast<std::size_t>(sqlite3_column_int64(s, 8));
  return r;
}

}  // namespace

std::unique_ptr<PeriodClose> begin_sqlite_close(Database& db, const std::string& period,
                                                std::int64_t data_version_read) {
  return std::make_unique<SqlitePeriodClose>(db, period, data_version_read);
}

std::optional<CloseRecord> sqlite_close_in_force(Database& db, const std::string& period) {
  // The table appears with the first close, so its absence means that no period was ever closed
  // here.
  if (!table_exists(db, "PERIOD_CLOSES")) return std::nullopt;
  Statement s(db.handle(),
              "SELECT CLOSE, PERIODO, Closed_At, Closed_By, RUN, Steps, Dates_Moved, Balances_Changed, "
              "Movements_Applied FROM PERIOD_CLOSES WHERE PERIODO = ?1 AND Reopened_At IS NULL ORDER BY CLOSE DESC");
  s.bind(1, std::string_view(period));
  if (!s.step()) return std::nullopt;
  return close_record(s.get());
}

std::optional<std::string> refusal_of_new_period(Database& db, const NewPeriod& p) {
  // Asked before the overlap, because a period entered twice would normally overlap itself and get
  // the less telling message.
  Statement same(db.handle(), "SELECT F_Ini, F_Fin FROM CPR WHERE PERIODO = ?1");
  same.bind(1, std::string_view(p.id));
  if (same.step())
    return "CPR holds PERIODO " + sql_quoted(p.id) + " already (" + std::string(column_text(same.get(), 0)) + " to " +
           std::string(column_text(same.get(), 1)) + ")";
  // Both ends belong to a period: one from 2024-01-01 to 2024-01-15 overlaps a new one starting on
  // 2024-01-15, but not one starting on 2024-01-16. The dates are compared as texts, which holds
  // only while they are written year first with leading zeros.
  Statement overlap(db.handle(),
                    "SELECT PERIODO, F_Ini, F_Fin FROM CPR WHERE F_Ini <= ?2 AND F_Fin >= ?1 ORDER BY F_Ini LIMIT 1");
  overlap.bind(1, std::string_view(p.first_day)).bind(2, std::string_view(p.last_day));
  if (overlap.step())
    return "PERIODO " + sql_quoted(p.id) + " (" + p.first_day + " to " + p.last_day + ") overlaps PERIODO " +
           sql_quoted(column_text(overlap.get(), 0)) + " (" + std::string(column_text(overlap.get(), 1)) + " to " +
           std::string(column_text(overlap.get(), 2)) + ")";
  Statement type(db.handle(), "SELECT 1 FROM TNM WHERE TNM = ?1");
  type.bind(1, std::string_view(p.payroll_type));
  if (!type.step()) return "no payroll type TNM " + sql_quoted(p.payroll_type) + " in TNM";
  return std::nullopt;
}

// Checks and restores in a single pass, value by value. One value that has changed since is enough
// to give up the whole reopen: the function then returns without a commit, which undoes the values
// already put back. A caller must therefore look at outcome.changed before trusting
// values_restored, which may be above 0 although nothing was kept.
ReopenOutcome reopen_sqlite_period(Database& db, const std::string& period, std::int64_t data_version_read,
                                   const std::string& reopened_at, bool dry_run) {
  SqliteResultsCommit::Transaction transaction(db, data_version_read);
  ReopenOutcome outcome;
  outcome.close = sqlite_close_in_force(db, period);
  // No close in force: the outcome goes back with an empty close and nothing listed as changed.
  if (!outcome.close) return outcome;
  Statement values(db.handle(),
                   "SELECT TABLE_NAME, EMPLEADO, N_PRESTAMO, CONCEPTO, LIB_ROWID, Before_Value, After_Value FROM "
                   "PERIOD_CLOSE_VALUES WHERE CLOSE = ?1 ORDER BY SEQ");
  values.bind(1, outcome.close->close);
  Statement date(db.handle(), "SELECT F_Ult_Int FROM MSP WHERE EMPLEADO = ?1 AND N_PRESTAMO = ?2");
  Statement saldo(db.handle(), "SELECT Saldo FROM BALANCES WHERE EMPLEADO = ?1 AND N_PRESTAMO = ?2 AND CONCEPTO = ?3");
  Statement mark(db.handle(), "SELECT Marca FROM LIB WHERE rowid = ?1 AND EMPLEADO = ?2 AND N_PRESTAMO = ?3");
  Statement put_date(db.handle(), "UPDATE MSP SET F_Ult_Int = ?1 WHERE EMPLEADO = ?2 AND N_PRESTAMO = ?3");
  Statement put_saldo(db.handle(),
                      "UPDATE BALANCES SET Saldo = ?1 WHERE EMPLEADO = ?2 AND N_PRESTAMO = ?3 AND CONCEPTO = ?4");
  Statement put_mark(db.handle(), "UPDATE LIB SET Marca = ?1 WHERE rowid = ?2");
  while (values.step()) {
    const std::string table(column_text(values.get(), 0));
    const std::string employee(column_text(values.get(), 1));
    const std::string number(column_text(values.get(), 2));
    const std::string concept_code(column_text(values.get(), 3));
    // Of use only for LIB; the NULL logged for the other tables reads as 0 here.
    const std::int64_t row_id = sqlite3_column_int64(values.get(), 4);
    const ColumnValue before = column_value(values.get(), 5);
    const ColumnValue after = column_value(values.get(), 6);
    Statement& now = table == "MSP" ? date : table == "BALANCES" ? saldo : mark;
    now.reset();
    // Employee and loan are asked for along with the rowid, because SQLite may give the rowid of a
    // deleted row to a new one, and that one may belong to another loan.
    if (table == "LIB")
      now.bind(1, row_id).bind(2, std::string_view(employee)).bind(3, std::string_view(number));
    else
      now.bind(1, std::string_view(employee)).bind(2, std::string_view(number));
    if (table == "BALANCES") now.bind(3, std::string_view(concept_code));
    std::string name = table + " (EMPLEADO " + sql_quoted(employee) + ", N_PRESTAMO " + sql_quoted(number);
    if (table == "BALANCES") name += ", CONCEPTO " + sql_quoted(concept_code);
    if (table == "LIB") name += ", rowid " + std::to_string(row_id);
    name += ")";
    // Goes on after a mismatch, here and below, so that the outcome names each place that stands
    // in the way and not just the first.
    if (!now.step()) {
      outcome.changed.push_back(name + " is no longer there");
      continue;
    }
    // A balance logged as 500 before and 400 after must hold 400 now, and 500 is put back. If it
    // holds 390, something else has written it since, and restoring 500 would lose that change.
    if (!same_value(column_value(now.get(), 0), after)) {
      outcome.changed.push_back(name + " changed since the close");
      continue;
    }
    // A dry run makes the same checks and counts what would be restored, but writes nothing.
    if (dry_run) {
      ++outcome.values_restored;
      continue;
    }
    Statement& put = table == "MSP" ? put_date : table == "BALANCES" ? put_saldo : put_mark;
    put.reset();
    bind_value(put, 1, before);
    // The rowid is enough here, since the look-up above has already tied it to this employee and
    // loan.
    if (table == "LIB") {
      put.bind(2, row_id);
    } else {
      put.bind(2, std::string_view(employee)).bind(3, std::string_view(number));
      if (table == "BALANCES") put.bind(4, std::string_view(concept_code));
    }
    put.step();
    ++outcome.values_restored;
  }
  if (!outcome.changed.empty() || dry_run) return outcome;  // rolled back
  // The record and its values stay as history; the date alone takes the close out of force, so
  // sqlite_close_in_force() no longer finds it and the period can be closed again.
  Statement reopened(db.handle(), "UPDATE PERIOD_CLOSES SET Reopened_At = ?1 WHERE CLOSE = ?2");
  reopened.bind(1, std::string_view(reopened_at)).bind(2, outcome.close->close);
  reopened.step();
  transaction.commit();
  return outcome;
}

}  // namespace cuopr::refhost
