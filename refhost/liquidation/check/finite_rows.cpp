/*
 * Gathers the result rows whose amount is infinite or not a number, and later reports them on
 * standard error with the amounts that the loan was calculated from. note_non_finite_rows adds to
 * the list loan by loan; report_non_finite_rows then takes the whole list, sorts it and writes one
 * line a row and a closing count. Rows refer to their loan by its position in Payroll::loans, so
 * both calls must go by the same payroll.
 */
#include "refhost/liquidation/check/finite_rows.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "host/host_records.h"
#include "refhost/store/data_fault.h"
#include "refhost/store/sqlite/row_check.h"
#include "refhost/store/sqlite/sqlite_store.h"

namespace cuopr::refhost {
namespace {

void say(const std::string& text) { std::cerr << "cuopr-host liquidate: " << text << '\n'; }

// "HSL Base 3000", or "no HSL row" when the look-up finds none.
std::string looked_up(Database& db, const char* sql, std::initializer_list<std::string_view> key, const char* what) {
  // The parts of the key are bound from ?1 on in the order given, so they must stand in the order
  // of the statement's parameters. A look-up without a row becomes words in the report and does
  // not stop it.
  Statement s(db.handle(), sql);
  int index = 1;
  for (const auto part : key) s.bind(index++, part);
  if (!s.step()) return std::string("no ") + what + " row";
  return std::string(what) + " " + number_literal(column_amount(s.get(), 0));
}

std::string inputs_of(Database& db, const Payroll& p, const Loan& loan) {
  // The record types take a pointer to bytes that may be changed, hence the const_cast; here the
  // records are only read.
  const MspRecord msp{{const_cast<std::uint8_t*>(loan.msp.data()), CUOPR_MSP_SIZE}};
  const TnmRecord tnm{{const_cast<std::uint8_t*>(p.period.tnm.data()), CUOPR_TNM_SIZE}};
  std::string text = "MSP Valor " + number_literal(msp.Valor()) + ", Valor_P " + number_literal(msp.Valor_P()) +
                     ", I " + number_literal(msp.I()) + ", Cuota " + number_literal(msp.Cuota()) + ", Porc_Cargo " +
                     number_literal(msp.Porc_Cargo());
  // Stays empty for a loan without a concept set. The CMP amounts are then left out, and the
  // balance is looked up under the empty concept.
  std::string_view capital_concept;
  if (loan.concept_set != kNoConceptSet) {
    const ConceptSet& set = p.concept_sets[loan.concept_set];
    const CmpRecord cmp{{const_cast<std::uint8_t*>(set.cmp.data()), CUOPR_CMP_SIZE}};
    capital_concept = clip(cmp.CPTO_K());
    text += "; CMP " + sql_quoted(set.key) + " AjusteSld " + number_literal(cmp.AjusteSld()) + ", Valor_Min " +
            number_literal(cmp.Valor_Min());
  }
  text += "; TNM " + sql_quoted(p.period.payroll_type) + " Divisor " + number_literal(tnm.Divisor()) + ", Factor " +
          number_literal(tnm.Factor()) + ", Dias_Max " + number_literal(tnm.Dias_Max());
  text += "; " + looked_up(db, "SELECT Base FROM HSL WHERE EMPLEADO = ?1", {loan.employee}, "HSL Base");
  text += "; " + looked_up(db,
                           "SELECT Saldo FROM BALANCES WHERE EMPLEADO = ?1 AND N_PRESTAMO = ?2 AND CONCEPTO = ?3",
                           {loan.employee, loan.number, capital_concept}, "BALANCES Saldo");
  return text;
}

}  // namespace

void note_non_finite_rows(std::size_t loan, const LoanResult& result, std::vector<NonFiniteRow>& found) {
  for (const auto& row : result.rows)
    if (!std::isfinite(row.amount)) found.push_back({loan, row.concept_code, row.amount});
}

// Only reports and undoes nothing: the closing line is true only if the caller has neither written
// nor committed before. An empty list would still give that line, with "0 rows".
void report_non_finite_rows(const std::string& db_path, const Payroll& p, std::vector<NonFiniteRow> rows) {
  // Workers hand their loans in as each is done: the report is in loan order all the same.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.loan < b.loan; });
  // The HSL and BALANCES amounts are looked up now, while the MSP, CMP and TNM amounts come from
  // the payroll in memory.
  Database db(db_path, false, true);
  for (const auto& row : rows) {
    const Loan& loan = p.loans[row.loan];
    say("fault of the run: MSP (" + loan_name(loan) + ") concept " + sql_quoted(row.concept_code) + ": the module's amount is " +
        number_literal(row.amount) + ", no finite number, and is not posted; the loan's amounts: " +
        inputs_of(db, p, loan));
  }
  say(std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows") +
      " with no finite amount; nothing was written or committed");
}

}  // namespace cuopr::refhost
