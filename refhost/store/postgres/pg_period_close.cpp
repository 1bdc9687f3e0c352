/*
 * Closes a payroll period in PostgreSQL and undoes such a close, each in one transaction that
 * either commits whole or leaves nothing. Both ways begin with pg_begin_like_a_commit, which takes
 * the period's lock, locks the tables and refuses if the data has changed since it was read. A
 * close then reads a ledger of the loans, takes from its caller the list of changed values, writes
 * them and records the old and new value of each. A reopen reads that record, checks that the
 * tables still hold the new values, and puts the old ones back. A close counts as in force as long
 * as its Reopened_At is null.
 */
#include "refhost/store/postgres/pg_period_close.h"

#include <map>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "refhost/store/postgres/pg_change_check.h"
#include "refhost/store/postgres/pg_results_commit.h"
#include "refhost/store/postgres/pg_schema_check.h"
#include "refhost/store/postgres/pg_stored_results.h"
#include "refhost/store/postgres/pg_text_forms.h"
#include "refhost/store/postgres/pg_values.h"
#include "refhost/store/store.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// PERIOD_CLOSE_VALUES holds one row for each value that a close changed. A value goes into its
// Text or its Amount column according to its type, and both stay null for a null value. CONCEPTO
// is filled for BALANCES rows only, and the LIB_ columns for LIB rows only.
constexpr const char* kCloseTablesSql = R"SQL(
CREATE TABLE IF NOT EXISTS PERIOD_CLOSES (
  CLOSE             bigint PRIMARY KEY,
  PERIODO           text COLLATE "C" NOT NULL,
  Closed_At         text COLLATE "C" NOT NULL,
  Closed_By         text COLLATE "C" NOT NULL,
  RUN               bigint NOT NULL,
  Steps             text COLLATE "C" NOT NULL,
  Dates_Moved       bigint NOT NULL,
  Balances_Changed  bigint NOT NULL,
  Movements_Applied bigint NOT NULL,
  Reopened_At       text COLLATE "C");
CREATE TABLE IF NOT EXISTS PERIOD_CLOSE_VALUES (
  CLOSE         bigint NOT NULL,
  SEQ           bigint NOT NULL,
  TABLE_NAME    text COLLATE "C" NOT NULL,
  COLUMN_NAME   text COLLATE "C" NOT NULL,
  EMPLEADO      text COLLATE "C" NOT NULL,
  N_PRESTAMO    text COLLATE "C" NOT NULL,
  CONCEPTO      text COLLATE "C",
  LIB_FECHA     date,
  LIB_Valor     double precision,
  LIB_Abono     double precision,
  Before_Text   text COLLATE "C",
  Before_Amount double precision,
  After_Text    text COLLATE "C",
  After_Amount  double precision,
  PRIMARY KEY (CLOSE, SEQ));
)SQL";

std::string list_of(const std::vector<std::string>& tables) {
  std::string out;
  for (const auto& t : tables) out += (out.empty() ? "" : ", ") + t;
  return out;
}

// Takes off trailing blanks only; a text of nothing but blanks becomes empty, which read_ledger
// treats as no concept.
std::string rtrimmed(std::string_view text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::optional<std::string> optional_text(const PgResult& r, int row, int column) {
  if (r.null(row, column)) return std::nullopt;
  return std::string(r.bytes(row, column));
}

}  // namespace

// The transaction of a close or a reopen, begun as a commit's.
void pg_begin_like_a_commit(PgConnection& c, const PgCloseStart& start, const std::string& period) {
  // Under READ COMMITTED each statement sees what was committed before it began, so the reads that
  // follow the wait for the table locks include the writes waited for. A snapshot fixed at the
  // start would miss them.
  c.exec("BEGIN ISOLATION LEVEL READ COMMITTED");
  // The advisory lock takes two integers derived from the period, so runs on different periods
  // seldom or never meet here.
  const auto [lock_class, lock_key] = period_lock_key(period);
  PgParams key;
  key.text(std::to_string(lock_class)).text(std::to_string(lock_key));
  // Tries the lock without waiting, so a second run on the period fails at once. The lock belongs
  // to the transaction and goes with its commit or rollback.
  const PgResult locked = c.query("SELECT pg_try_advisory_xact_lock($1::integer, $2::integer)", key, false);
  if (locked.bytes(0, 0) != "t")
    throw StorePeriodBusy("PERIODO " + sql_quoted(period) + " is being committed by another run at this moment");
  // This mode stops other writers and a second holder of the same lock, but lets plain reads
  // through. It has to come before the change check, or a write could slip in between the check
  // and the updates.
  c.exec_waiting("LOCK TABLE " + list_of(start.tables) + " IN SHARE ROW EXCLUSIVE MODE",
                 "waiting for other connections that write to the tables, to commit");
  const std::vector<std::string> changed = pg_tables_changed(start.snapshot, c, start.snapshot_xmin, start.tables);
  if (!changed.empty())
    throw StoreChanged("since the data was read, another connection has changed " + list_of(changed));
  // The table is created by the first close, so it may not be there yet. Holding it keeps two
  // closes or reopens from deciding at once on which close is in force.
  if (pg_table_exists(c, "PERIOD_CLOSES")) c.exec("LOCK TABLE PERIOD_CLOSES IN SHARE ROW EXCLUSIVE MODE");
}

namespace {

// Reads a value laid out as a text column followed by its amount column: the text wins if present,
// then the amount, and two nulls give the empty alternative. Queries read through it must keep the
// two columns side by side.
ColumnValue value_of(const PgResult& r, int row, int text_column) {
  if (!r.null(row, text_column)) return std::string(r.bytes(row, text_column));
  if (!r.null(row, text_column + 1)) return pg_float8(r.bytes(row, text_column + 1));
  return std::monostate{};
}

// PQcmdTuples gives the count as text; it is empty for a command that has no row count, and stoull
// would throw on that.
std::size_t rows_touched(const PgResult& r) { return std::stoull(PQcmdTuples(r.get())); }

// Collects results, balances and movements into maps keyed by loan, then walks the loans once and
// joins them in memory, so the number of queries does not grow with the number of loans.
CloseLedger read_ledger(PgConnection& c, const std::string& period, bool runs_recorded) {
  CloseLedger ledger;
  ledger.period = period;
  PgParams p;
  p.text(period);
  const PgResult heading = c.query(
      "SELECT to_char(p.F_Ini, 'YYYY-MM-DD'), to_char(p.F_Fin, 'YYYY-MM-DD'), t.Dias_Max FROM CPR p JOIN TNM t ON "
      "t.TNM = p.TNM WHERE p.PERIODO = $1",
      p);
  // The inner join yields no row if the period is missing or if its TNM is, so both end here.
  if (heading.rows() == 0) throw std::runtime_error("no period PERIODO " + sql_quoted(period) + " in CPR with its TNM");
  ledger.first_day = heading.bytes(0, 0);
  ledger.last_day = heading.bytes(0, 1);
  ledger.day_limit = pg_float8(heading.bytes(0, 2));
  ledger.decimals = pg_read_money_settings(c).decimals;
  // LIQUIDATION_RUNS is queried only when the caller's table list names it, since the query would
  // fail on a missing table. A period without runs gives 0 through coalesce.
  if (runs_recorded) {
    PgParams q;
    q.text(period);
    ledger.last_run = pg_integer(
        c.query("SELECT coalesce(max(RUN), 0)::bigint FROM LIQUIDATION_RUNS WHERE PERIODO = $1", q).bytes(0, 0));
  }
  using LoanKey = std::pair<std::string, std::string>;
  std::map<LoanKey, std::vector<std::pair<std::string, std::int64_t>>> rows;
  {
    PgParams q;
    q.text(period);
    // CONCEPTO is trimmed by the server so that it compares equal to the concept codes trimmed
    // below.
    const PgResult r =
        c.query("SELECT EMPLEADO, N_PRESTAMO, rtrim(CONCEPTO), Payable FROM RESULTS WHERE PERIODO = $1", q);
    for (int i = 0; i < r.rows(); ++i)
      rows[{std::string(r.bytes(i, 0)), std::string(r.bytes(i, 1))}].push_back(
          {std::string(r.bytes(i, 2)), pg_integer(r.bytes(i, 3))});
  }
  std::map<std::tuple<std::string, std::string, std::string>, double> balances;
  {
    const PgResult r = c.query("SELECT EMPLEADO, N_PRESTAMO, CONCEPTO, Saldo FROM BALANCES");
    for (int i = 0; i < r.rows(); ++i)
      balances[{std::string(r.bytes(i, 0)), std::string(r.bytes(i, 1)), std::string(r.bytes(i, 2))}] =
          pg_float8(r.bytes(i, 3));
  }
  std::map<LoanKey, std::vector<LedgerMovement>> movements;
  if (pg_table_exists(c, "LIB")) {
    // Only movements with a positive Valor and a mark that is neither null nor blank are taken, as
    // a null Marca makes the condition null. They come oldest first within a loan, those without a
    // date last. The ctid kept as the place stays valid only until the row is updated, which the
    // table lock prevents others from doing.
    const PgResult r = c.query(
        "SELECT ctid::text, EMPLEADO, N_PRESTAMO, to_char(FECHA, 'YYYY-MM-DD'), Valor, Abono, Marca FROM LIB WHERE "
        "Valor > 0 AND rtrim(Marca) <> '' ORDER BY EMPLEADO, N_PRESTAMO, FECHA, ctid");
    for (int i = 0; i < r.rows(); ++i)
      movements[{std::string(r.bytes(i, 1)), std::string(r.bytes(i, 2))}].push_back(
          LedgerMovement{.row_id = 0,
                         .place = std::string(r.bytes(i, 0)),
                         .date = optional_text(r, i, 3),
                         .amount = pg_float8(r.bytes(i, 4)),
                         .credit = pg_float8(r.bytes(i, 5)),
                         .mark = std::string(r.bytes(i, 6))});
  }
  // A loan whose CMP has no matching concept set drops out of this join and so out of the ledger.
  const PgResult loans = c.query(
      "SELECT m.EMPLEADO, m.N_PRESTAMO, c.CPTO_K, c.CPTO_I, to_char(m.F_Ult_Int, 'YYYY-MM-DD') FROM MSP m JOIN CMP c "
      "ON "
      "c.CMP = m.CMP ORDER BY m.EMPLEADO, m.N_PRESTAMO");
  for (int i = 0; i < loans.rows(); ++i) {
    LedgerLoan loan;
    loan.employee = loans.bytes(i, 0);
    loan.number = loans.bytes(i, 1);
    loan.capital_concept = rtrimmed(loans.bytes(i, 2));
    loan.interest_concept = rtrimmed(loans.bytes(i, 3));
    loan.last_interest = optional_text(loans, i, 4);
    const LoanKey key{loan.employee, loan.number};
    // The two tests are independent, so one code serving as both concepts counts for both. Payable
    // adds up over rows of the same code: 300 and 200 give a capital_payable of 500. An empty
    // concept is skipped so that it cannot match a blank CONCEPTO.
    if (const auto found = rows.find(key); found != rows.end())
      for (const auto& [code, payable] : found->second) {
        if (!loan.interest_concept.empty() && code == loan.interest_concept) loan.charged_interest = true;
        if (!loan.capital_concept.empty() && code == loan.capital_concept) loan.capital_payable += payable;
      }
    // Balance and movements belong to the capital concept; a loan without one keeps the defaults
    // of both.
    if (!loan.capital_concept.empty()) {
      if (const auto b = balances.find({loan.employee, loan.number, loan.capital_concept}); b != balances.end())
        loan.balance = b->second;
      if (const auto m = movements.find(key); m != movements.end()) loan.movements = m->second;
    }
    ledger.loans.push_back(std::move(loan));
  }
  return ledger;
}

// The elements of an array parameter.
struct Column {
  // The elements so far, without the outer braces. Columns sent to one unnest must each get one
  // element per value, nulls included: unnest pairs them by position and fills a shorter one with
  // nulls.
  std::string elements;
  void put(const std::optional<std::string>& v) {
    if (v)
      put_array_element(elements, *v);
    else
      put_array_null(elements);
  }
  std::string literal() const { return "{" + elements + "}"; }
};

// One close from start to end: the constructor locks, checks and reads, apply writes, and commit
// makes it last. The connection is a member, so the locks are held for as long as the caller works
// on the ledger.
class PgPeriodClose : public PeriodClose {
public:
  PgPeriodClose(const PgCloseStart& start, const std::string& period) : c_(start.uri, start.session) {
    pg_begin_like_a_commit(c_, start, period);
    // Asked after the locks are held, so a close that another connection has just committed is
    // seen, and no other can come in before this one ends.
    if (const auto closed = pg_close_in_force(c_, period))
      throw StorePeriodClosed("PERIODO " + sql_quoted(period) + " was closed at " + closed->closed_at + " by " +
                              closed->closed_by);
    bool runs_recorded = false;
    for (const auto& t : start.tables) runs_recorded = runs_recorded || t == "LIQUIDATION_RUNS";
    ledger_ = read_ledger(c_, period, runs_recorded);
  }
  const CloseLedger& ledger() const override { return ledger_; }

  // Writes the close record first, then the changed values, then the before and after of each. It
  // sets r.close to the number it gives out; nothing lasts until commit is called.
  void apply(const std::vector<ValueChange>& changes, CloseRecord& r) override {
    // Creating tables is part of the transaction in PostgreSQL, so a close that fails takes new
    // tables away with it.
    c_.exec(kCloseTablesSql);
    // Needed again for a table that was only just created, which pg_begin_like_a_commit could not
    // lock. Without it two closes of different periods could read the same highest number.
    c_.exec("LOCK TABLE PERIOD_CLOSES IN SHARE ROW EXCLUSIVE MODE");
    // The next number over all periods: after 7 comes 8, and an empty table gives 1.
    r.close = pg_integer(c_.query("SELECT coalesce(max(CLOSE), 0)::bigint + 1 FROM PERIOD_CLOSES").bytes(0, 0));
    PgParams record;
    record.text(std::to_string(r.close)).text(r.period).text(r.closed_at).text(r.closed_by);
    record.text(std::to_string(r.run)).text(r.steps).text(std::to_string(r.dates_moved));
    record.text(std::to_string(r.balances_changed)).text(std::to_string(r.movements_applied));
    c_.query(
        "INSERT INTO PERIOD_CLOSES (CLOSE, PERIODO, Closed_At, Closed_By, RUN, Steps, Dates_Moved, Balances_Changed, "
        "Movements_Applied) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
        record);
    // Each kind of value written in one statement, as the elements of arrays.
    const auto text_of = [](const ColumnValue& v) -> std::optional<std::string> {
      if (const auto* t = std::get_if<std::string>(&v)) return *t;
      return std::nullopt;
    };
    const auto amount_of = [](const ColumnValue& v) -> std::optional<std::string> {
      if (const auto* a = std::get_if<double>(&v)) return pg_amount_text(*a);
      return std::nullopt;
    };
    Column msp_e, msp_n, msp_f, bal_e, bal_n, bal_c, bal_s, lib_e, lib_n, lib_t, lib_m;
    std::size_t dates = 0, balances = 0, marks = 0;
    Column v_table, v_column, v_e, v_n, v_c, v_fecha, v_valor, v_abono, v_bt, v_ba, v_at, v_aa;
    // Each change is put in twice: into the columns of its own table for the update, and into the
    // v_ columns for the record. Every v_ column gets an element on every pass, which keeps their
    // positions in step.
    for (const ValueChange& ch : changes) {
      if (ch.table == "MSP") {
        msp_e.put(ch.employee), msp_n.put(ch.number), msp_f.put(text_of(ch.after));
        ++dates;
      } else if (ch.table == "BALANCES") {
        bal_e.put(ch.employee), bal_n.put(ch.number), bal_c.put(ch.concept_code), bal_s.put(amount_of(ch.after));
        ++balances;
      } else {
        lib_e.put(ch.employee), lib_n.put(ch.number), lib_t.put(ch.movement.place), lib_m.put(text_of(ch.after));
        ++marks;
      }
      v_table.put(ch.table), v_column.put(ch.column), v_e.put(ch.employee), v_n.put(ch.number);
      v_c.put(ch.table == "BALANCES" ? std::optional<std::string>(ch.concept_code) : std::nullopt);
      const bool lib = ch.table == "LIB";
      // The movement is recorded by its content and not by its ctid, because updating the mark
      // gives the row a new ctid. The reopen finds the row again by this content.
      v_fecha.put(lib ? ch.movement.date : std::nullopt);
      v_valor.put(lib ? std::optional<std::string>(pg_amount_text(ch.movement.amount)) : std::nullopt);
      v_abono.put(lib ? std::optional<std::string>(pg_amount_text(ch.movement.credit)) : std::nullopt);
      v_bt.put(text_of(ch.before)), v_ba.put(amount_of(ch.before));
      v_at.put(text_of(ch.after)), v_aa.put(amount_of(ch.after));
    }
    // An update must touch as many rows as it was given values. A missing row makes the count fall
    // short, and so do two values for one row, since UPDATE with FROM changes a row only once: two
    // values for one balance would give 1 against 2. The throw leaves the transaction uncommitted.
    const auto wrote = [](const PgResult& written, std::size_t expected, const char* what) {
      if (rows_touched(written) != expected)
        throw std::runtime_error(std::string("the close met ") + std::to_string(rows_touched(written)) + " rows of " +
                                 what + " for " + std::to_string(expected) + " values");
    };
    if (dates > 0) {
      PgParams w;
      w.text(msp_e.literal()).text(msp_n.literal()).text(msp_f.literal());
      wrote(c_.query("UPDATE MSP SET F_Ult_Int = w.f FROM unnest($1::text[], $2::text[], $3::date[]) AS w(e, n, f) "
                     "WHERE MSP.EMPLEADO = w.e AND MSP.N_PRESTAMO = w.n",
                     w),
            dates, "MSP");
    }
    if (balances > 0) {
      PgParams w;
      w.text(bal_e.literal()).text(bal_n.literal()).text(bal_c.literal()).text(bal_s.literal());
      wrote(c_.query("UPDATE BALANCES SET Saldo = w.s FROM unnest($1::text[], $2::text[], $3::text[], $4::float8[]) "
                     "AS w(e, n, c, s) WHERE BALANCES.EMPLEADO = w.e AND BALANCES.N_PRESTAMO = w.n AND "
                     "BALANCES.CONCEPTO = w.c",
                     w),
            balances, "BALANCES");
    }
    if (marks > 0) {
      PgParams w;
      w.text(lib_e.literal()).text(lib_n.literal()).text(lib_t.literal()).text(lib_m.literal());
      // The ctid picks the row, and the loan's key must agree with it as well. All marks go in one
      // statement, so every ctid is matched against the rows as they stood before it.
      wrote(c_.query("UPDATE LIB SET Marca = w.m FROM unnest($1::text[], $2::text[], $3::tid[], $4::text[]) AS "
                     "w(e, n, t, m) WHERE LIB.ctid = w.t AND LIB.EMPLEADO = w.e AND LIB.N_PRESTAMO = w.n",
                     w),
            marks, "LIB");
    }
    // A close without changes still keeps its PERIOD_CLOSES row, so the period counts as closed.
    if (changes.empty()) return;
    PgParams v;
    v.text(std::to_string(r.close));
    for (const Column* col :
         {&v_table, &v_column, &v_e, &v_n, &v_c, &v_fecha, &v_valor, &v_abono, &v_bt, &v_ba, &v_at, &v_aa})
      v.text(col->literal());
    // WITH ORDINALITY numbers the elements from 1 in the order of the changes, and that number
    // becomes SEQ.
    c_.query(
        "INSERT INTO PERIOD_CLOSE_VALUES (CLOSE, SEQ, TABLE_NAME, COLUMN_NAME, EMPLEADO, N_PRESTAMO, CONCEPTO, "
        "LIB_FECHA, LIB_Valor, LIB_Abono, Before_Text, Before_Amount, After_Text, After_Amount) SELECT $1::bigint, "
        "w.seq, w.t, w.col, w.e, w.n, w.c, w.f, w.v, w.a, w.bt, w.ba, w.at, w.aa FROM unnest($2::text[], $3::text[], "
        "$4::text[], $5::text[], $6::text[], $7::date[], $8::float8[], $9::float8[], $10::text[], $11::float8[], "
        "$12::text[], $13::float8[]) WITH ORDINALITY AS w(t, col, e, n, c, f, v, a, bt, ba, at, aa, seq)",
        v);
  }

  void commit() override { c_.commit(); }

private:
  PgConnection c_;
  CloseLedger ledger_;
};

// Amounts are equal only bit for bit, so 0.0 differs from -0.0 and a NaN equals the same NaN.
// Values of different kinds are never equal, so a null does not match an empty text.
bool same_value(const ColumnValue& a, const ColumnValue& b) {
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<double>(&a))
    return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(std::get<double>(b));
  return a == b;
}

}  // namespace

// Gives the newest close of the period that has not been reopened, or nothing if there is none or
// no period was ever closed in this database. Callers that act on the answer hold the lock on
// PERIOD_CLOSES first.
std::optional<CloseRecord> pg_close_in_force(PgConnection& c, const std::string& period) {
  if (!pg_table_exists(c, "PERIOD_CLOSES")) return std::nullopt;
  PgParams p;
  p.text(period);
  const PgResult r = c.query(
      "SELECT CLOSE, PERIODO, Closed_At, Closed_By, RUN, Steps, Dates_Moved, Balances_Changed, Movements_Applied FROM "
      "PERIOD_CLOSES WHERE PERIODO = $1 AND Reopened_At IS NULL ORDER BY CLOSE DESC LIMIT 1",
      p);
  if (r.rows() == 0) return std::nullopt;
  CloseRecord rec;
  rec.close = pg_integer(r.bytes(0, 0));
  rec.period = r.bytes(0, 1);
  rec.closed_at = r.bytes(0, 2);
  rec.closed_by = r.bytes(0, 3);
  rec.run = pg_integer(r.bytes(0, 4));
  rec.steps = r.bytes(0, 5);
  rec.dates_moved = static_cast<std::size_t>(pg_integer(r.bytes(0, 6)));
  rec.balances_changed = static_cast<std::size_t>(pg_integer(r.bytes(0, 7)));
  rec.movements_applied = static_cast<std::size_t>(pg_integer(r.bytes(0, 8)));
  return rec;
}

// All the locking, checking and reading happens in the constructor, so a busy, changed or already
// closed period throws from here.
std::unique_ptr<PeriodClose> begin_pg_close(const PgCloseStart& start, const std::string& period) {
  return std::make_unique<PgPeriodClose>(start, period);
}

ReopenOutcome reopen_pg_period(const PgCloseStart& start, const std::string& period, const std::string& reopened_at,
                               bool dry_run) {
  // The reopen is all or nothing: every value is checked first and each mismatch is listed in
  // outcome.changed, and a single one keeps all the updates from being sent. A dry run takes the
  // same locks and makes the same checks.
  PgConnection c(start.uri, start.session);
  pg_begin_like_a_commit(c, start, period);
  ReopenOutcome outcome;
  outcome.close = pg_close_in_force(c, period);
  // With no close in force the outcome goes back with close empty and nothing listed as changed.
  if (!outcome.close) return outcome;
  PgParams which;
  which.text(std::to_string(outcome.close->close));
  // The order by SEQ is relied on below: the second pass over these rows counts along the answers
  // to the keys gathered in the first.
  const PgResult values = c.query(
      "SELECT TABLE_NAME, EMPLEADO, N_PRESTAMO, CONCEPTO, to_char(LIB_FECHA, 'YYYY-MM-DD'), LIB_Valor, LIB_Abono, "
      "Before_Text, Before_Amount, After_Text, After_Amount FROM PERIOD_CLOSE_VALUES WHERE CLOSE = $1 ORDER BY SEQ",
      which);
  // What each row holds now, read at once: the loans' dates and balances by the value's place,
  // and the LIB rows of the loans whose marks the close cleared, by their content.
  Column msp_e, msp_n, bal_e, bal_n, bal_c, lib_e, lib_n;
  for (int i = 0; i < values.rows(); ++i) {
    const std::string_view table = values.bytes(i, 0);
    const std::string employee(values.bytes(i, 1)), number(values.bytes(i, 2));
    if (table == "MSP") {
      msp_e.put(employee), msp_n.put(number);
    } else if (table == "BALANCES") {
      bal_e.put(employee), bal_n.put(number), bal_c.put(std::string(values.bytes(i, 3)));
    } else {
      lib_e.put(employee), lib_n.put(number);
    }
  }
  PgParams msp_keys;
  msp_keys.text(msp_e.literal()).text(msp_n.literal());
  // The left join keeps a row for each key asked, in the order asked, so the nth MSP value finds
  // its answer at row n. The first column tells a missing loan from one whose date is null; the
  // other two form the pair of text and amount that value_of reads.
  const PgResult msp_now = c.query(
      "SELECT m.EMPLEADO IS NOT NULL, to_char(m.F_Ult_Int, 'YYYY-MM-DD'), NULL::float8 FROM unnest($1::text[], "
      "$2::text[]) WITH ORDINALITY AS w(e, n, i) LEFT JOIN MSP m ON m.EMPLEADO = w.e AND m.N_PRESTAMO = w.n ORDER BY "
      "w.i",
      msp_keys);
  PgParams bal_keys;
  bal_keys.text(bal_e.literal()).text(bal_n.literal()).text(bal_c.literal());
  // Same shape as the query on MSP, with the text column left null, so that one piece of code
  // below can read either answer.
  const PgResult bal_now = c.query(
      "SELECT b.EMPLEADO IS NOT NULL, NULL::text, b.Saldo FROM unnest($1::text[], $2::text[], $3::text[]) WITH "
      "ORDINALITY AS w(e, n, c, i) LEFT JOIN BALANCES b ON b.EMPLEADO = w.e AND b.N_PRESTAMO = w.n AND b.CONCEPTO = "
      "w.c ORDER BY w.i",
      bal_keys);
  PgParams lib_keys;
  lib_keys.text(lib_e.literal()).text(lib_n.literal());
  // DISTINCT is enough here because the rows are matched by content afterwards, not by position.
  // Marks that the close did not touch come back too and are simply never looked up.
  const PgResult lib_now = c.query(
      "SELECT l.ctid::text, l.EMPLEADO, l.N_PRESTAMO, to_char(l.FECHA, 'YYYY-MM-DD'), l.Valor, l.Abono, l.Marca FROM "
      "LIB l WHERE (l.EMPLEADO, l.N_PRESTAMO) IN (SELECT DISTINCT * FROM unnest($1::text[], $2::text[])) ORDER BY "
      "l.ctid",
      lib_keys);
  using Content =
      std::tuple<std::string, std::string, std::optional<std::string>, std::uint64_t, std::uint64_t, std::string>;
  // The bits give the map a strict order even for NaN, which would break comparison by value, and
  // make the match exact.
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  std::map<Content, std::vector<std::string>> lib_rows;  // ctids, the first taken first
  // Runs backwards so that the lowest ctid of a group ends up last, where back and pop_back take
  // it. Rows at (0,1) and (0,4) with the same content are stored as (0,4), (0,1), and (0,1) is
  // used first.
  for (int i = lib_now.rows() - 1; i >= 0; --i)
    lib_rows[{std::string(lib_now.bytes(i, 1)), std::string(lib_now.bytes(i, 2)), optional_text(lib_now, i, 3),
              bits(pg_float8(lib_now.bytes(i, 4))), bits(pg_float8(lib_now.bytes(i, 5))),
              std::string(lib_now.bytes(i, 6))}]
        .push_back(std::string(lib_now.bytes(i, 0)));

  Column put_msp_e, put_msp_n, put_msp_f, put_bal_e, put_bal_n, put_bal_c, put_bal_s, put_lib_e, put_lib_n, put_lib_t,
      put_lib_m;
  std::size_t dates = 0, balances = 0, marks = 0;
  // Positions in msp_now and bal_now. They move on for each value of their table, also for one
  // found changed, or every later value would be compared with the wrong row.
  int msp_at = 0, bal_at = 0;
  for (int i = 0; i < values.rows(); ++i) {
    const std::string table(values.bytes(i, 0));
    const std::string employee(values.bytes(i, 1));
    const std::string number(values.bytes(i, 2));
    const std::string concept_code = values.null(i, 3) ? std::string() : std::string(values.bytes(i, 3));
    const ColumnValue before = value_of(values, i, 7);
    const ColumnValue after = value_of(values, i, 9);
    std::string name = table + " (EMPLEADO " + sql_quoted(employee) + ", N_PRESTAMO " + sql_quoted(number);
    if (table == "BALANCES") name += ", CONCEPTO " + sql_quoted(concept_code);
    // An amount or a null gives a null text, so a date or mark that was null before the close is
    // put back as null.
    const std::optional<std::string> before_text = std::holds_alternative<std::string>(before)
                                                       ? std::optional<std::string>(std::get<std::string>(before))
                                                       : std::nullopt;
    if (table == "LIB") {
      const std::optional<std::string> date = optional_text(values, i, 4);
      const double amount = pg_float8(values.bytes(i, 5)), credit = pg_float8(values.bytes(i, 6));
      name += ", FECHA " + (date ? sql_quoted(*date) : std::string("NULL")) + ", Valor " + pg_amount_text(amount) + ")";
      // The row is sought with the mark that the close wrote. A recorded mark of null has no text
      // to seek and counts as no longer there.
      const std::string* mark = std::get_if<std::string>(&after);
      auto found = mark ? lib_rows.find({employee, number, date, bits(amount), bits(credit), *mark}) : lib_rows.end();
      if (found == lib_rows.end() || found->second.empty()) {
        outcome.changed.push_back(name + " is no longer there with the mark that the close left");
        continue;
      }
      put_lib_e.put(employee), put_lib_n.put(number), put_lib_t.put(found->second.back()), put_lib_m.put(before_text);
      // Taking the ctid out of the group makes two movements of equal content restore two
      // different rows. If only one such row is left, the second is reported as changed.
      found->second.pop_back();
      ++marks;
    } else {
      const PgResult& now = table == "MSP" ? msp_now : bal_now;
      const int at = table == "MSP" ? msp_at++ : bal_at++;
      name += ")";
      // The boolean arrives here as a single byte of 1 for true, unlike the text t read for the
      // advisory lock.
      if (now.bytes(at, 0) != std::string_view("\x01", 1)) {
        outcome.changed.push_back(name + " is no longer there");
        continue;
      }
      // The present value is held against what the close wrote, not what it replaced: a later edit
      // must not be overwritten by the old value.
      if (!same_value(value_of(now, at, 1), after)) {
        outcome.changed.push_back(name + " changed since the close");
        continue;
      }
      if (table == "MSP") {
        put_msp_e.put(employee), put_msp_n.put(number), put_msp_f.put(before_text);
        ++dates;
      } else {
        put_bal_e.put(employee), put_bal_n.put(number), put_bal_c.put(concept_code);
        put_bal_s.put(std::holds_alternative<double>(before)
                          ? std::optional<std::string>(pg_amount_text(std::get<double>(before)))
                          : std::nullopt);
        ++balances;
      }
    }
    // Reached only by values that passed their check, so in a dry run this is the number that
    // would be restored.
    ++outcome.values_restored;
  }
  if (!outcome.changed.empty() || dry_run) return outcome;  // rolled back when the connection ends
  // Same guard as in the close: a count that differs from the number of values throws before the
  // commit, and nothing is kept.
  const auto wrote = [](const PgResult& written, std::size_t expected, const char* what) {
    if (rows_touched(written) != expected)
      throw std::runtime_error(std::string("the reopen met ") + std::to_string(rows_touched(written)) + " rows of " +
                               what + " for " + std::to_string(expected) + " values");
  };
  if (dates > 0) {
    PgParams w;
    w.text(put_msp_e.literal()).text(put_msp_n.literal()).text(put_msp_f.literal());
    wrote(c.query("UPDATE MSP SET F_Ult_Int = w.f FROM unnest($1::text[], $2::text[], $3::date[]) AS w(e, n, f) WHERE "
                  "MSP.EMPLEADO = w.e AND MSP.N_PRESTAMO = w.n",
                  w),
          dates, "MSP");
  }
  if (balances > 0) {
    PgParams w;
    w.text(put_bal_e.literal()).text(put_bal_n.literal()).text(put_bal_c.literal()).text(put_bal_s.literal());
    wrote(c.query("UPDATE BALANCES SET Saldo = w.s FROM unnest($1::text[], $2::text[], $3::text[], $4::float8[]) AS "
                  "w(e, n, c, s) WHERE BALANCES.EMPLEADO = w.e AND BALANCES.N_PRESTAMO = w.n AND BALANCES.CONCEPTO = "
                  "w.c",
                  w),
          balances, "BALANCES");
  }
  if (marks > 0) {
    PgParams w;
    w.text(put_lib_e.literal()).text(put_lib_n.literal()).text(put_lib_t.literal()).text(put_lib_m.literal());
    wrote(c.query("UPDATE LIB SET Marca = w.m FROM unnest($1::text[], $2::text[], $3::tid[], $4::text[]) AS w(e, n, t, "
                  "m) WHERE LIB.ctid = w.t AND LIB.EMPLEADO = w.e AND LIB.N_PRESTAMO = w.n",
                  w),
          marks, "LIB");
  }
  PgParams reopened;
  reopened.text(reopened_at).text(std::to_string(outcome.close->close));
  // The close and its values stay on record; only the mark of reopening is set. From then on
  // pg_close_in_force passes over it, and the period can be closed again under a new number.
  c.query("UPDATE PERIOD_CLOSES SET Reopened_At = $1 WHERE CLOSE = $2", reopened);
  c.commit();
  return outcome;
}

}  // namespace cuopr::refhost
