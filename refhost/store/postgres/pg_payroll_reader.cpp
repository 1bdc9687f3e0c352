/*
 * Reads a payroll run's input from the tables into fixed-size records and lists the faults it
 * finds in the data on the way. pg_read_payroll() reads the period and its payroll type, then the
 * loans through a cursor in key order, then the concept sets those loans name.
 * pg_check_related_rows() takes that payroll and looks for bad or duplicate rows in tables that
 * belong to the loans, without storing their values. A fault lists the indices of the loans it
 * touches or bars the whole run. Look-ups from a row's key back to its loans are binary searches,
 * so they depend on the loans' order.
 */
#include "refhost/store/postgres/pg_payroll_reader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "host/host_records.h"
#include "refhost/session/lib_layout.h"
#include "refhost/store/postgres/pg_row_check.h"
#include "refhost/store/postgres/pg_schema.h"
#include "refhost/store/postgres/pg_text_forms.h"
#include "refhost/store/postgres/pg_values.h"
#include "refhost/store/record_fields.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

constexpr int kLoansAFetch = 20000;

// A row of the period or its payroll type: every loan reads it.
FaultPlace whole_run(const char* table, std::string key) {
  // The closure runs later, when a fault turns up, so it owns its key; table is kept as a bare
  // pointer and has to outlive it, as the literals passed here do.
  return [table, key = std::move(key)](DataFault& f) {
    f.table = table;
    f.key = key;
    f.bars_whole_run = true;
  };
}

std::string key_literal(const PgResult& r, int row, int column) {
  return r.null(row, column) ? "NULL" : sql_quoted(r.bytes(row, column));
}

// The keys that more than one row of the table holds, with how many, in byte order; none when
// a unique index (no expression, no predicate) within the key columns keeps them unique.
// `where` narrows the rows looked at (it names the table t).
struct DuplicateKey {
  std::vector<std::optional<std::string>> values;  // nothing: NULL
  std::string rows;
  // NULL and an empty text look alike here; where the difference matters, look at values.
  std::string_view text(std::size_t k) const { return values[k] ? std::string_view(*values[k]) : std::string_view{}; }
};

// Two queries at most: the catalog is asked for a suitable unique index, and when there is none
// the rows are grouped and counted. The placeholder numbers in where have to fit params, which
// serves the second query.
std::vector<DuplicateKey> duplicate_keys(PgConnection& c, const char* table, const std::vector<const char*>& key,
                                         const std::string& where, PgParams& params) {
  std::string columns, ordered;
  std::string names = "{";
  for (std::size_t i = 0; i < key.size(); ++i) {
    columns += (i == 0 ? "t." : ", t.") + std::string(key[i]);
    ordered += (i == 0 ? "t." : ", t.") + std::string(key[i]) + " COLLATE \"C\"";
    // The catalog holds unquoted names folded to lower case, so the names have to be folded before
    // they are compared.
    names += (i == 0 ? "" : ",") + pg_folded(key[i]);
  }
  names += "}";
  PgParams index_params;
  index_params.text(pg_folded(table)).text(names);
  // An index on part of the key is enough: for EMPLEADO, N_PRESTAMO, one on EMPLEADO alone will
  // do, but one that adds CMP will not, as it lets the pair repeat.
  const PgResult unique = c.query(
      "SELECT 1 FROM pg_index i WHERE i.indrelid = to_regclass($1) AND i.indisunique AND i.indpred IS NULL "
      "AND i.indexprs IS NULL AND NOT EXISTS (SELECT 1 FROM unnest(i.indkey) AS k(n) JOIN pg_attribute a "
      "ON a.attrelid = i.indrelid AND a.attnum = k.n WHERE a.attname <> ALL ($2::text[]))",
      index_params, false);
  if (unique.rows() > 0) return {};
  // GROUP BY puts NULLs into one group, which is why a key part can come back as NULL.
  const PgResult r = c.query("SELECT " + columns + ", count(*) FROM " + std::string(table) + " t" + where +
                                 " GROUP BY " + columns + " HAVING count(*) > 1 ORDER BY " + ordered,
                             params, false);
  std::vector<DuplicateKey> out;
  for (int i = 0; i < r.rows(); ++i) {
    DuplicateKey d;
    for (std::size_t k = 0; k < key.size(); ++k) {
      const int column = static_cast<int>(k);
      d.values.push_back(r.null(i, column) ? std::nullopt : std::optional<std::string>(r.bytes(i, column)));
    }
    // The count stands behind the key columns: with two of them, at column 2.
    d.rows = std::string(r.bytes(i, static_cast<int>(key.size())));
    out.push_back(std::move(d));
  }
  return out;
}

std::string literal_of(const std::optional<std::string>& value) { return value ? sql_quoted(*value) : "NULL"; }

// "HSL (EMPLEADO 'E01') EMPLEADO = 'E01': 2 rows with the same key"
DataFault duplicate_fault(const char* table, const std::vector<const char*>& key, const DuplicateKey& d,
                          std::vector<std::size_t> loans) {
  DataFault f;
  f.table = table;
  for (std::size_t k = 0; k < key.size(); ++k) {
    f.key += (k == 0 ? "" : ", ") + std::string(key[k]) + " " + literal_of(d.values[k]);
    f.column += (k == 0 ? "" : ", ") + std::string(key[k]);
    f.value += (k == 0 ? "" : ", ") + literal_of(d.values[k]);
  }
  f.problem = rows_with_one_key(std::stoull(d.rows));
  // No loans means a fault of the whole run. Callers for which an empty list means that no loan
  // reads the row have to leave the fault out themselves.
  f.bars_whole_run = loans.empty();
  f.loans = std::move(loans);
  return f;
}

// Steps from the period to its payroll type, as the type's key is known from the period's row.
// When a row is missing or the type is NULL it returns early, with the fields placed so far.
void read_period(PgConnection& c, const std::string& id, Period& period, std::vector<DataFault>& faults) {
  period.id = id;
  const std::string key = "PERIODO " + sql_quoted(id);
  PgParams by_id;
  by_id.text(id);
  for (const auto& d : duplicate_keys(c, "CPR", {"PERIODO"}, " WHERE t.PERIODO = $1", by_id))
    faults.push_back(duplicate_fault("CPR", {"PERIODO"}, d, {}));
  PgParams params;
  params.text(id);
  // With duplicates, which row LIMIT 1 gives is open, but the fault pushed above bars the run in
  // that case.
  const PgResult cpr = c.query("SELECT TNM, F_Ini, F_Fin FROM CPR WHERE PERIODO = $1 LIMIT 1", params);
  if (cpr.rows() == 0) {
    faults.push_back(no_such_period(id));
    return;
  }
  const RecordBytes cpr_record{period.cpr.data(), CUOPR_CPR_SIZE};
  PgRowCheck row(cpr, 0, whole_run("CPR", key), faults);
  period.payroll_type = std::string(row.key_text(0, "TNM"));
  // Taken from the result, since payroll_type is a plain string that cannot tell NULL from an
  // empty text.
  const bool payroll_type_named = !cpr.null(0, 0);
  place_period_fields(cpr_record, row, 1);
  if (!payroll_type_named) return;

  PgParams by_type;
  by_type.text(period.payroll_type);
  for (const auto& d : duplicate_keys(c, "TNM", {"TNM"}, " WHERE t.TNM = $1", by_type))
    faults.push_back(duplicate_fault("TNM", {"TNM"}, d, {}));
  PgParams type_params;
  type_params.text(period.payroll_type);
  const PgResult tnm = c.query("SELECT Divisor, Factor, Dias_Max FROM TNM WHERE TNM = $1 LIMIT 1", type_params);
  if (tnm.rows() == 0) {
    faults.push_back(no_such_payroll_type(id, period.payroll_type));
    return;
  }
  const RecordBytes tnm_record{period.tnm.data(), CUOPR_TNM_SIZE};
  PgRowCheck type(tnm, 0, whole_run("TNM", "TNM " + sql_quoted(period.payroll_type)), faults);
  place_payroll_type_fields(tnm_record, type);
}

// The index is the place that the caller will give this loan in the payroll, so a fault found now
// can already refer to it.
Loan read_loan(const PgResult& r, int i, std::size_t index, std::vector<DataFault>& faults) {
  Loan loan;
  const RecordBytes rec{loan.msp.data(), CUOPR_MSP_SIZE};
  PgRowCheck row(
      r, i,
      [&r, i, index](DataFault& f) {
        // Built from the row, because the loan's own key fields may not be filled yet and either
        // part may be NULL.
        f.table = "MSP";
        f.key = "EMPLEADO " + key_literal(r, i, kEmpleado) + ", N_PRESTAMO " + key_literal(r, i, kPrestamo);
        f.loans = {index};
      },
      faults);
  write_nul_text(rec, msp::EMPLEADO.offset, msp::EMPLEADO.width, row.text(kEmpleado, "EMPLEADO", msp::EMPLEADO.width));
  write_nul_text(rec, msp::N_PRESTAMO.offset, msp::N_PRESTAMO.width,
                 row.text(kPrestamo, "N_PRESTAMO", msp::N_PRESTAMO.width));
  // The key is also kept outside the fixed-width record, as the row's bytes: loans_of() and
  // loans_of_employee() search by it.
  loan.employee = std::string(r.bytes(i, kEmpleado));
  loan.number = std::string(r.bytes(i, kPrestamo));
  place_loan_fields(rec, row);
  return loan;
}

using LoanRange = std::pair<std::size_t, std::size_t>;  // [first, end) of the payroll's loans

// The loans of a key, or of an employee: the payroll's loans are in the byte order of their
// keys, as the server's ORDER BY ... COLLATE "C" gave them.
LoanRange loans_of(const Payroll& p, std::string_view employee, std::string_view number) {
  // std::string compares bytes as unsigned values, as the collation C does, so the search and the
  // server agree on the order. A key without loans gives two equal positions.
  const auto range = std::equal_range(p.loans.begin(), p.loans.end(), std::make_pair(employee, number),
                                      [](const auto& a, const auto& b) {
                                        // equal_range calls the comparison with the loan on either
                                        // side, and the branch picks the matching fields.
                                        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, Loan>)
                                          return std::tie(a.employee, a.number) < std::tie(b.first, b.second);
                                        else
                                          return std::tie(a.first, a.second) < std::tie(b.employee, b.number);
                                      });
  return {static_cast<std::size_t>(range.first - p.loans.begin()),
          static_cast<std::size_t>(range.second - p.loans.begin())};
}

LoanRange loans_of_employee(const Payroll& p, std::string_view employee) {
  const auto first = std::lower_bound(p.loans.begin(), p.loans.end(), employee,
                                      [](const Loan& l, std::string_view e) { return l.employee < e; });
  const auto end = std::upper_bound(first, p.loans.end(), employee,
                                    [](std::string_view e, const Loan& l) { return e < l.employee; });
  return {static_cast<std::size_t>(first - p.loans.begin()), static_cast<std::size_t>(end - p.loans.begin())};
}

std::vector<std::size_t> indices(LoanRange range) {
  std::vector<std::size_t> out;
  for (std::size_t i = range.first; i < range.second; ++i) out.push_back(i);
  return out;
}

// The loan needs a concept set, so callers test for kNoConceptSet first. The const_cast is there
// for RecordBytes, which is given a pointer to writable bytes; the record is only read here.
std::string_view capital_concept(const Payroll& p, const Loan& loan) {
  const auto& cmp = p.concept_sets[loan.concept_set].cmp;
  const RecordBytes r{const_cast<std::uint8_t*>(cmp.data()), CUOPR_CMP_SIZE};
  return clip(text_of(r, cmp::CPTO_K));
}

// Adds the employee to params and refers to it by the number it got: with empty params, the alias
// m gives " AND m.EMPLEADO = $1". The text begins with AND and so has to follow another condition.
// Without an employee, neither text nor parameter is added.
std::string scope_where(const PayrollScope& scope, const char* alias, PgParams& params) {
  if (!scope.employee) return "";
  params.text(*scope.employee);
  return std::string(" AND ") + alias + ".EMPLEADO = $" + std::to_string(params.count());
}

void check_duplicate_loans(PgConnection& c, const PayrollScope& scope, const Payroll& p,
                           std::vector<DataFault>& faults) {
  PgParams params;
  const std::string where = scope.employee ? " WHERE t.EMPLEADO = $1" : "";
  if (scope.employee) params.text(*scope.employee);
  for (const auto& d : duplicate_keys(c, "MSP", {"EMPLEADO", "N_PRESTAMO"}, where, params)) {
    if (!d.values[0] || !d.values[1]) continue;  // a NULL key is a fault of each row already
    const LoanRange loans = loans_of(p, d.text(0), d.text(1));
    if (loans.first == loans.second) continue;
    faults.push_back({"MSP", loan_name(p.loans[loans.first]), "EMPLEADO, N_PRESTAMO",
                      sql_quoted(d.text(0)) + ", " + sql_quoted(d.text(1)),
                      std::to_string(loans.second - loans.first) + " loans with the same key", false, indices(loans)});
  }
}

using ConceptSetUsers = std::map<std::string, std::vector<std::size_t>, std::less<>>;  // key -> its loans

// Fetches the named sets in one query instead of one for each key, then links them to their loans.
// A set that several loans name is stored once.
void read_concept_sets(PgConnection& c, const ConceptSetUsers& users, Payroll& p, std::vector<DataFault>& faults) {
  std::vector<std::string_view> keys;
  for (const auto& [key, loans] : users) keys.push_back(key);
  const std::string wanted = pg_text_array(keys);
  PgParams dup_params;
  dup_params.text(wanted);
  for (const auto& d : duplicate_keys(c, "CMP", {"CMP"}, " WHERE t.CMP = ANY ($1::text[])", dup_params)) {
    const auto found = users.find(d.text(0));
    faults.push_back(
        duplicate_fault("CMP", {"CMP"}, d, found == users.end() ? std::vector<std::size_t>{} : found->second));
  }
  PgParams params;
  params.text(wanted);
  // DISTINCT ON keeps one row for a key, the first by ctid; its expression has to lead the ORDER
  // BY. Duplicates have been reported above.
  const PgResult r = c.query(
      "SELECT DISTINCT ON (CMP COLLATE \"C\") CMP, CPTO_K, CPTO_I, AjusteSld, CPTO_A, Valor_Min FROM CMP "
      "WHERE CMP = ANY ($1::text[]) ORDER BY CMP COLLATE \"C\", ctid",
      params);
  // The keys are views into r, which outlives the map.
  std::map<std::string_view, int, std::less<>> rows;
  for (int i = 0; i < r.rows(); ++i) rows.emplace(r.bytes(i, 0), i);
  for (const auto& [key, loans] : users) {
    const auto found = rows.find(key);
    if (found == rows.end()) {
      // Each loan gets a fault of its own, and its concept_set is left as it was; later checks
      // skip loans at kNoConceptSet.
      for (const std::size_t i : loans) faults.push_back(no_such_concept_set(loan_name(p.loans[i]), i, key));
      continue;
    }
    ConceptSet set;
    set.key = key;
    const RecordBytes rec{set.cmp.data(), CUOPR_CMP_SIZE};
    PgRowCheck row(
        r, found->second,
        [&key, &loans](DataFault& f) {
          f.table = "CMP";
          f.key = "CMP " + sql_quoted(key);
          f.loans = loans;
        },
        faults);
    place_concept_set_fields(rec, row, 1);
    // The size before the push is the new set's index: with two sets stored, the loans get 2 and
    // the set lands at position 2. Pushing first would shift them by one.
    for (const std::size_t i : loans) p.loans[i].concept_set = p.concept_sets.size();
    p.concept_sets.push_back(std::move(set));
  }
}

// Looks at the salaries of employees with a loan in scope. HSL is looked up by employee alone, so
// a fault there falls on the employee's loans together.
void check_salary_records(PgConnection& c, const PayrollScope& scope, const Payroll& p,
                          std::vector<DataFault>& faults) {
  PgParams params;
  const std::string in_scope = scope_where(scope, "m", params);
  const std::string read_by_a_loan = " EXISTS (SELECT 1 FROM MSP m WHERE m.EMPLEADO = t.EMPLEADO" + in_scope + ")";
  for (const auto& d : duplicate_keys(c, "HSL", {"EMPLEADO"}, " WHERE" + read_by_a_loan, params))
    faults.push_back(duplicate_fault("HSL", {"EMPLEADO"}, d, indices(loans_of_employee(p, d.text(0)))));
  const PgResult r = c.query(
      "SELECT t.EMPLEADO, t.Base FROM HSL t WHERE (t.Base IS NULL OR t.Base IN ('NaN', 'Infinity', '-Infinity')) "
      "AND" +
          read_by_a_loan + " ORDER BY t.ctid",
      params);
  for (int i = 0; i < r.rows(); ++i) {
    const LoanRange loans = loans_of_employee(p, r.bytes(i, 0));
    PgRowCheck row(
        r, i,
        [&r, i, loans](DataFault& f) {
          f.table = "HSL";
          f.key = "EMPLEADO " + sql_quoted(r.bytes(i, 0));
          f.loans = indices(loans);
        },
        faults);
    // The result is dropped: the call is there for the check alone.
    row.amount(1, "Base");
  }
}

// The loans of a key whose capital concept is the balance's concept: those that read it.
std::vector<std::size_t> balance_readers(const Payroll& p, std::string_view employee, std::string_view number,
                                         std::string_view concept_code) {
  std::vector<std::size_t> out;
  const LoanRange loans = loans_of(p, employee, number);
  for (std::size_t i = loans.first; i < loans.second; ++i)
    if (p.loans[i].concept_set != kNoConceptSet && capital_concept(p, p.loans[i]) == concept_code) out.push_back(i);
  return out;
}

void check_balances(PgConnection& c, const PayrollScope& scope, const Payroll& p, std::vector<DataFault>& faults) {
  PgParams params;
  const std::string in_scope = scope_where(scope, "m", params);
  const std::string read_by_a_loan =
      " EXISTS (SELECT 1 FROM MSP m WHERE m.EMPLEADO = t.EMPLEADO AND m.N_PRESTAMO = t.N_PRESTAMO" + in_scope + ")";
  const std::vector<const char*> key = {"EMPLEADO", "N_PRESTAMO", "CONCEPTO"};
  for (const auto& d : duplicate_keys(c, "BALANCES", key, " WHERE" + read_by_a_loan, params)) {
    // Without readers the row concerns no loan that was read, and passing the empty list on would
    // bar the whole run.
    std::vector<std::size_t> readers = balance_readers(p, d.text(0), d.text(1), d.text(2));
    if (!readers.empty()) faults.push_back(duplicate_fault("BALANCES", key, d, std::move(readers)));
  }
  const PgResult r = c.query(
      "SELECT t.EMPLEADO, t.N_PRESTAMO, t.CONCEPTO, t.Saldo FROM BALANCES t "
      "WHERE (t.Saldo IS NULL OR t.Saldo IN ('NaN', 'Infinity', '-Infinity')) AND" +
          read_by_a_loan + " ORDER BY t.ctid",
      params);
  for (int i = 0; i < r.rows(); ++i) {
    std::vector<std::size_t> readers = balance_readers(p, r.bytes(i, 0), r.bytes(i, 1), r.bytes(i, 2));
    // For example, a NULL Saldo under concept 'B2' is no fault when the key's loans have 'A1' as
    // their capital concept.
    if (readers.empty()) continue;
    PgRowCheck row(
        r, i,
        [&r, i, &readers](DataFault& f) {
          f.table = "BALANCES";
          f.key = "EMPLEADO " + sql_quoted(r.bytes(i, 0)) + ", N_PRESTAMO " + sql_quoted(r.bytes(i, 1)) +
                  ", CONCEPTO " + sql_quoted(r.bytes(i, 2));
          f.loans = readers;
        },
        faults);
    row.amount(3, "Saldo");
  }
}

// The movements that the module's statement reads: the rows of a loan's key.
void check_movements(PgConnection& c, const PayrollScope& scope, const Payroll& p, std::vector<DataFault>& faults) {
  PgParams params;
  const std::string in_scope = scope_where(scope, "m", params);
  // The date bounds also catch BC dates and the infinities. A Marca may have one byte less than
  // the field's width, which counts the closing NUL: a width of 8 would select texts from 8 bytes
  // on.
  const PgResult r = c.query(
      "SELECT t.ctid::text, t.EMPLEADO, t.N_PRESTAMO, t.FECHA, t.Valor, t.Abono, t.Marca FROM LIB t "
      "WHERE (t.FECHA < '0001-01-01' OR t.FECHA > '9999-12-31' OR t.Valor IS NULL OR t.Abono IS NULL "
      "OR t.Valor IN ('NaN', 'Infinity', '-Infinity') OR t.Abono IN ('NaN', 'Infinity', '-Infinity') "
      "OR t.Marca IS NULL OR octet_length(t.Marca) > " +
          std::to_string(lib_layout::Marca.width - 1) +
          ") AND EXISTS (SELECT 1 FROM MSP m WHERE m.EMPLEADO = t.EMPLEADO AND m.N_PRESTAMO = t.N_PRESTAMO" + in_scope +
          ") ORDER BY t.ctid",
      params);
  for (int i = 0; i < r.rows(); ++i) {
    const LoanRange loans = loans_of(p, r.bytes(i, 1), r.bytes(i, 2));
    if (loans.first == loans.second) continue;
    PgRowCheck row(
        r, i,
        [&r, i, loans](DataFault& f) {
          f.table = "LIB";
          // Many movements can share a loan's key, so the ctid says which row is meant.
          f.key = "ctid " + sql_quoted(r.bytes(i, 0)) + ", EMPLEADO " + sql_quoted(r.bytes(i, 1)) + ", N_PRESTAMO " +
                  sql_quoted(r.bytes(i, 2));
          f.loans = indices(loans);
        },
        faults);
    row.date(3, "FECHA");
    row.amount(4, "Valor");
    row.amount(5, "Abono");
    row.text(6, "Marca", lib_layout::Marca.width);
  }
}

// The variables that the module asks for, of the capital and of the interest concept, and
// the system variable.
constexpr const char* kCapitalVariables = "{MSP:BaseDev,MSP:Debug}";
constexpr const char* kInterestVariables = "{MSP:TipoCuota,MSP:TpCalcInt,MSP:DebugInt}";
constexpr const char* kSystemVariable = "MSP:TpCalcInt";

std::string_view concept_of(const ConceptSet& set, TextField field) {
  const RecordBytes r{const_cast<std::uint8_t*>(set.cmp.data()), CUOPR_CMP_SIZE};
  return clip(text_of(r, field));
}

// The loans that read a variable of the concept: those whose capital (or interest) concept it is.
std::vector<std::size_t> variable_readers(const Payroll& p, std::string_view concept_code, bool capital) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < p.loans.size(); ++i)
    if (p.loans[i].concept_set != kNoConceptSet &&
        concept_of(p.concept_sets[p.loans[i].concept_set], capital ? cmp::CPTO_K : cmp::CPTO_I) == concept_code)
      out.push_back(i);
  return out;
}

// Two rows of a variable that a loan asks for: the look-up would read one of them without a
// word. The system variable's faults bar the whole run, as every loan may ask for it.
void check_settings(PgConnection& c, const Payroll& p, std::vector<DataFault>& faults) {
  if (p.loans.empty()) return;
  // Views into the concept sets of p, which stay unchanged here. A concept named by two sets is
  // listed twice, which ANY does not mind.
  std::vector<std::string_view> capital, interest;
  for (const auto& set : p.concept_sets) {
    capital.push_back(concept_of(set, cmp::CPTO_K));
    interest.push_back(concept_of(set, cmp::CPTO_I));
  }
  const std::vector<const char*> key = {"CONCEPTO", "NOMBRE"};
  // Capital and interest go separately because different names are looked up for each, and one
  // concept code can serve as capital for one loan and as interest for another.
  for (const bool of_capital : {true, false}) {
    PgParams params;
    params.text(pg_text_array(of_capital ? capital : interest))
        .text(of_capital ? kCapitalVariables : kInterestVariables);
    for (const auto& d : duplicate_keys(
             c, "VARIABLES", key, " WHERE t.CONCEPTO = ANY ($1::text[]) AND t.NOMBRE = ANY ($2::text[])", params)) {
      std::vector<std::size_t> readers = variable_readers(p, d.text(0), of_capital);
      if (!readers.empty()) faults.push_back(duplicate_fault("VARIABLES", key, d, std::move(readers)));
    }
  }
  PgParams system;
  system.text(kSystemVariable);
  for (const auto& d : duplicate_keys(c, "SYSTEM_VARIABLES", {"NOMBRE"}, " WHERE t.NOMBRE = $1", system))
    faults.push_back(duplicate_fault("SYSTEM_VARIABLES", {"NOMBRE"}, d, {}));
  PgParams name;
  name.text(kSystemVariable);
  const PgResult r =
      c.query("SELECT NOMBRE, VALOR FROM SYSTEM_VARIABLES WHERE NOMBRE = $1 AND VALOR IS NULL ORDER BY ctid", name);
  for (int i = 0; i < r.rows(); ++i) {
    PgRowCheck row(r, i, whole_run("SYSTEM_VARIABLES", "NOMBRE " + key_literal(r, i, 0)), faults);
    row.key_text(1, "VALOR");
  }
}

}  // namespace

// Faults are added to the result and reading goes on, so one call can report many. The caller
// needs an open transaction, since the cursor lives inside one.
PayrollRead pg_read_payroll(PgConnection& c, const PayrollScope& scope) {
  PayrollRead out;
  Payroll& p = out.payroll;
  read_period(c, scope.period, p.period, out.faults);

  // A cursor: the loans come in pieces, not as one result of the whole table.
  std::string sql =
      "DECLARE cuopr_loans NO SCROLL CURSOR FOR SELECT EMPLEADO, N_PRESTAMO, CMP, F_Prestamo, Valor, Valor_P, Clase, "
      "I, Per_I, F_Ult_Int, Cuota, Porc_Cargo, Base_Dias FROM MSP";
  if (scope.employee) sql += " WHERE EMPLEADO = " + sql_quoted(*scope.employee);
  // The look-ups in p.loans depend on this order. libpq gives NULL as an empty text, which sorts
  // before others, hence NULLS FIRST.
  sql += " ORDER BY EMPLEADO COLLATE \"C\" NULLS FIRST, N_PRESTAMO COLLATE \"C\" NULLS FIRST";
  c.exec(sql);
  ConceptSetUsers users;
  const std::string fetch = "FETCH " + std::to_string(kLoansAFetch) + " FROM cuopr_loans";
  for (;;) {
    const PgResult r = c.query(fetch);
    for (int i = 0; i < r.rows(); ++i) {
      const std::size_t index = p.loans.size();
      p.loans.push_back(read_loan(r, i, index, out.faults));
      if (!r.null(i, kCmp)) {
        auto found = users.find(r.bytes(i, kCmp));
        if (found == users.end())
          found = users.emplace(std::string(r.bytes(i, kCmp)), std::vector<std::size_t>{}).first;
        found->second.push_back(index);
        continue;
      }
      // A NULL CMP is a fault of this loan, which joins no entry in users and gets no concept set.
      PgRowCheck row(
          r, i,
          [&p, index](DataFault& f) {
            f.table = "MSP";
            f.key = loan_name(p.loans[index]);
            f.loans = {index};
          },
          out.faults);
      row.key_text(kCmp, "CMP");
    }
    // A piece of fewer than 20000 rows is the last; a total of exactly 40000 takes a third, empty
    // fetch.
    if (r.rows() < kLoansAFetch) break;
  }
  c.exec("CLOSE cuopr_loans");
  // Needs the full, sorted list of loans, so it waits until the cursor is done.
  check_duplicate_loans(c, scope, p, out.faults);
  read_concept_sets(c, users, p, out.faults);
  return out;
}

// Takes the payroll from pg_read_payroll() with the same scope: the checks use its sorted loans
// and linked concept sets to find who reads a row. LIB is looked at on request, as a query on a
// missing table would fail.
void pg_check_related_rows(PgConnection& c, const PayrollScope& scope, const Payroll& p, std::vector<DataFault>& faults,
                           bool lib_present) {
  check_settings(c, p, faults);
  check_salary_records(c, scope, p, faults);
  check_balances(c, scope, p, faults);
  if (lib_present) check_movements(c, scope, p, faults);
}

}  // namespace cuopr::refhost
