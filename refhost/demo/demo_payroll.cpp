/*
 * Fills a store with an invented payroll for January 2024: first the fixed settings, then employee
 * by employee the salary, the loans, and each loan's balance and movements. make_loan() draws the
 * terms that suit a kind of loan, and write_demo_payroll() turns them into rows and counts them.
 * All draws come from one generator with a fixed seed, so adding, removing or moving a draw
 * changes the data that follow it.
 */
#include "refhost/demo/demo_payroll.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "host/calendar.h"
#include "refhost/demo/demo_random.h"

namespace cuopr::refhost {
namespace {

// No draw depends on the number of employees, so a smaller payroll holds the same employees and
// loans as the start of a larger one.
constexpr std::uint32_t kSeed = 20240131;

// The kinds of loan, each with its concept set. The settings below give each kind its way
// of working: a fixed installment or a share of the salary, normal or elapsed-days interest
// (or the system's default method), a class-P charge, an additional charge, a trace.
enum Kind { kPersonal, kHousing, kVehicle, kAdvance, kPurchase, kEducation };
struct ConceptSetRow {
  const char* key;
  const char* capital;
  const char* interest;
  double balance_adjustment;
  const char* charge;
  double charge_minimum;
  const char* prefix;  // of the loan numbers
  const char* loan;    // the kind of loan, as CONCEPTS names its concepts
  const char* charge_name;
};
// Indexed by Kind, so the rows must stay in the order of the enumerators. An empty interest or
// charge code means that the set has no such concept, and CONCEPTS then gets no row for it.
constexpr ConceptSetRow kConceptSets[] = {
    // personal loans: normal interest, insurance charge
    {"PERS", "K01", "I01", 0.0, "A01", 1000.0, "PER", "Personal loan", "Personal loan insurance"},
    // housing: share of salary, elapsed-days interest inside it
    {"VIVI", "K02", "I02", 0.0, "", 0.0, "VIV", "Housing loan", ""},
    // vehicles: class V, the system's interest method
    {"VEHI", "K03", "I03", 0.0, "A03", 5000.0, "VEH", "Vehicle loan", "Vehicle loan charge"},
    {"ANTI", "K04", "I04", 0.0, "", 0.0, "ANT", "Salary advance", ""},   // class P
    {"CONS", "K05", "", 0.0, "", 0.0, "CON", "Purchase on credit", ""},  // share of salary, no interest
    {"EDUC", "K06", "I06", 0.0, "", 0.0, "EDU", "Education loan", ""},   // elapsed days, traced
};

struct Variable {
  const char* concept_code;
  const char* name;
  const char* value;
};
// Variables belong to a concept and reach a loan through its concept set. The debug variables are
// set only on K06 and I06, which only EDUC uses; the count of traced loans relies on that.
constexpr Variable kVariables[] = {
    {"K01", "MSP:BaseDev", "S"},  {"I01", "MSP:TpCalcInt", "N"}, {"I01", "MSP:TipoCuota", "N"},
    {"K02", "MSP:BaseDev", ""},   {"I02", "MSP:TpCalcInt", "D"}, {"I02", "MSP:TipoCuota", "A"},
    {"K03", "MSP:BaseDev", "S"},  {"I03", "MSP:TpCalcInt", ""},  {"I03", "MSP:TipoCuota", "N"},
    {"K04", "MSP:BaseDev", "S"},  {"I04", "MSP:TipoCuota", "N"}, {"K05", "MSP:BaseDev", ""},
    {"K06", "MSP:BaseDev", "S"},  {"K06", "MSP:Debug", "X"},     {"I06", "MSP:TpCalcInt", "D"},
    {"I06", "MSP:DebugInt", "X"}, {"I06", "MSP:TipoCuota", "N"},
};

// A date with a four-digit year takes ten characters and the terminator, as in 2024-01-31, so it
// fits the buffer.
std::string date_text(std::int64_t day_number) {
  const CivilDate d = civil_from_day_number(day_number);
  char text[16];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(d.year), d.month, d.day);
  return text;
}

// As day numbers, dates can be drawn from a range and compared as integers. The last interest date
// is the day before the period starts.
const std::int64_t kPeriodStart = day_number_from_civil(2024, 1, 1);
const std::int64_t kPeriodEnd = day_number_from_civil(2024, 1, 31);
const std::int64_t kLastInterest = day_number_from_civil(2023, 12, 31);

// Fields that a kind does not set keep these defaults: only advances have a recovered amount, and
// only housing and education loans can have a last interest date. An empty one is stored as a
// null.
struct LoanRow {
  std::string employee, number;
  Kind kind = kPersonal;
  std::string loan_date;
  double amount = 0, recovered = 0, rate = 0, installment = 0, charge_rate = 0;
  std::string loan_class, last_interest, basis;
  std::int64_t interest_days = 0;
};

// A loan of the kind, made between 2021 and the end of 2023.
LoanRow make_loan(DemoRandom& random, Kind kind, double salary) {
  LoanRow l;
  l.kind = kind;
  // The date and the basis are drawn before the switch, so every kind uses these draws in the same
  // order.
  const std::int64_t made = random.between(day_number_from_civil(2021, 1, 4), day_number_from_civil(2023, 12, 15));
  l.loan_date = date_text(made);
  l.basis = random.chance(50) ? "J" : "360";
  // A loan made in December has had no interest charged yet: its last interest date is empty
  // and the elapsed-days method counts from the loan's date.
  const bool new_loan = made >= day_number_from_civil(2023, 12, 1);
  switch (kind) {
    case kPersonal:
      l.loan_class = "A";
      l.amount = static_cast<double>(random.between(10, 200)) * 100.0;
      // Halving a whole number gives rates in steps of a half, here from 12.0 to 28.0.
      l.rate = static_cast<double>(random.between(24, 56)) / 2.0;
      // The amount is spread over 12 to 48 installments and rounded to cents: 10000 over 36 is
      // 277.777..., which becomes 27778 and then 277.78.
      l.installment = std::round(l.amount / static_cast<double>(random.between(12, 48)) * 100.0) / 100.0;
      // The second draw happens only when the first one succeeds, so the number of draws differs
      // from loan to loan.
      l.charge_rate = random.chance(50) ? static_cast<double>(random.between(5, 15)) / 10.0 : 0.0;
      break;
    case kHousing:
      l.loan_class = random.chance(70) ? "A" : "V";
      l.amount = static_cast<double>(random.between(300, 1500)) * 100.0;
      l.rate = static_cast<double>(random.between(12, 24)) / 2.0;
      // 1500 here stands for 15 percent, whereas purchases on credit below hold whole percents.
      l.installment = static_cast<double>(random.between(10, 25)) * 100.0;  // hundredths of a percent of the salary
      l.last_interest = new_loan ? "" : date_text(kLastInterest);
      // 30 days has a weight of 70 in 100. The other two choices are not told apart: a further
      // draw decides between 0 and 90, about 15 in 100 each.
      l.interest_days = random.pick({70, 15, 15}) == 0 ? 30 : (random.chance(50) ? 0 : 90);
      break;
    case kVehicle:
      l.loan_class = "V";
      l.amount = static_cast<double>(random.between(80, 400)) * 100.0;
      l.rate = static_cast<double>(random.between(18, 36)) / 2.0;
      l.installment = std::round(l.amount / static_cast<double>(random.between(24, 60)) * 100.0) / 100.0;
      l.charge_rate = static_cast<double>(random.between(3, 10)) / 10.0;
      break;
    case kAdvance:
      l.loan_class = "P";
      l.amount = static_cast<double>(random.between(5, 30)) * 100.0;
      // Between half and all of the advance is already recovered: 1000 at 75 gives 75000, then
      // 750.00.
      l.recovered = std::round(l.amount * static_cast<double>(random.between(50, 100))) / 100.0;
      l.installment = static_cast<double>(random.between(100, 500));
      break;
    case kPurchase:
      l.loan_class = "A";
      l.amount = random.cents(30000, 300000);
      l.installment = static_cast<double>(random.between(3, 10));  // percent of the salary
      break;
    case kEducation:
      l.loan_class = "A";
      l.amount = static_cast<double>(random.between(20, 120)) * 100.0;
      l.rate = static_cast<double>(random.between(8, 16)) / 2.0;
      // A fixed amount worked out from 3 to 8 percent of the salary and rounded to cents: 4123.45
      // at 5 gives 20617.25, then 20617, then 206.17.
      l.installment = std::round(salary * static_cast<double>(random.between(3, 8))) / 100.0;
      l.last_interest = new_loan ? "" : date_text(kLastInterest);
      l.interest_days = 30;
      break;
  }
  return l;
}

void insert_fixed_tables(StoreLoad& load) {
  using C = Cell;
  // Here and below, the cells of a row must stand in the order of the column names given to
  // table().
  const std::size_t tnm = load.table("TNM", {"TNM", "Divisor", "Factor", "Dias_Max"});
  const Cell payroll_type[] = {C::of_text("MEN"), C::of_amount(30.0), C::of_amount(1000.0), C::of_amount(30.0)};
  load.add_row(tnm, payroll_type);
  const std::size_t cpr = load.table("CPR", {"PERIODO", "TNM", "F_Ini", "F_Fin"});
  const std::string first = date_text(kPeriodStart), last = date_text(kPeriodEnd);
  const Cell period[] = {C::of_text(kDemoPeriod), C::of_text("MEN"), C::of_date(first), C::of_date(last)};
  load.add_row(cpr, period);
  // The method for interest concepts that set none (I03).
  const std::size_t system = load.table("SYSTEM_VARIABLES", {"NOMBRE", "VALOR"});
  const Cell method[] = {C::of_text("MSP:TpCalcInt"), C::of_text("N")};
  load.add_row(system, method);
  const std::size_t sets = load.table("CMP", {"CMP", "CPTO_K", "CPTO_I", "AjusteSld", "CPTO_A", "Valor_Min"});
  for (const auto& c : kConceptSets) {
    const Cell set[] = {C::of_text(c.key),      C::of_text(c.capital),
                        C::of_text(c.interest), C::of_amount(c.balance_adjustment),
                        C::of_text(c.charge),   C::of_amount(c.charge_minimum)};
    load.add_row(sets, set);
  }
  const std::size_t concepts = load.table("CONCEPTS", {"CONCEPTO", "NOMBRE", "TIPO"});
  for (const auto& c : kConceptSets) {
    const std::string loan = c.loan;
    // Up to three concepts come from each set: PERS gives a capital, an interest and a charge row,
    // CONS only the capital one.
    const std::string named[][3] = {{c.capital, loan + " installment", "capital"},
                                    {c.interest, loan + " interest", "interest"},
                                    {c.charge, c.charge_name, "charge"}};
    for (const auto& n : named) {
      if (n[0].empty()) continue;
      const Cell concept_row[] = {C::of_text(n[0]), C::of_text(n[1]), C::of_text(n[2])};
      load.add_row(concepts, concept_row);
    }
  }
  const std::size_t variables = load.table("VARIABLES", {"CONCEPTO", "NOMBRE", "VALOR"});
  for (const auto& v : kVariables) {
    const Cell variable[] = {C::of_text(v.concept_code), C::of_text(v.name), C::of_text(v.value)};
    load.add_row(variables, variable);
  }
}

}  // namespace

// With zero employees the fixed tables are still filled and the other tables are declared but get
// no rows.
DemoFigures write_demo_payroll(StoreLoad& load, std::size_t employees) {
  using C = Cell;
  DemoRandom random(kSeed);
  DemoFigures figures;
  figures.employees = employees;
  insert_fixed_tables(load);

  const std::size_t salaries = load.table("HSL", {"EMPLEADO", "Base"});
  const std::size_t loans = load.table("MSP", {"EMPLEADO", "N_PRESTAMO", "CMP", "F_Prestamo", "Valor", "Valor_P",
                                               "Clase", "I", "Per_I", "F_Ult_Int", "Cuota", "Porc_Cargo", "Base_Dias"});
  const std::size_t balances = load.table("BALANCES", {"EMPLEADO", "N_PRESTAMO", "CONCEPTO", "Saldo"});
  const std::size_t movements = load.table("LIB", {"EMPLEADO", "N_PRESTAMO", "FECHA", "Valor", "Abono", "Marca"});
  // The sequence runs on across employees, so loan numbers stay unique even when the prefix and
  // year repeat, as in PER-2022-000001 and PER-2022-000002.
  std::size_t sequence = 0;
  for (std::size_t e = 1; e <= employees; ++e) {
    char code[16];
    std::snprintf(code, sizeof code, "E%05zu", e);
    // Drawn even for an employee who gets no salary row, because an education loan's installment
    // is computed from it.
    const double base = random.cents(120000, 900000);
    // A few employees have no salary record (they left before the period): no deduction.
    if (!random.chance(1)) {
      const Cell salary[] = {C::of_text(code), C::of_amount(base)};
      load.add_row(salaries, salary);
      ++figures.salary_records;
    }
    // The index picked is itself the number of loans, 0 to 3; the weights average 1.13 loans per
    // employee.
    const std::size_t count = random.pick({25, 45, 22, 8});
    for (std::size_t n = 0; n < count; ++n) {
      // The weights follow the order of Kind, from 40 for personal loans to 2 for education loans,
      // so a new kind needs a weight here as well as a row in kConceptSets.
      const Kind kind = static_cast<Kind>(random.pick({40, 15, 12, 13, 18, 2}));
      LoanRow l = make_loan(random, kind, base);
      const ConceptSetRow& set = kConceptSets[kind];
      char number[32];
      std::snprintf(number, sizeof number, "%s-%s-%06zu", set.prefix, l.loan_date.substr(0, 4).c_str(), ++sequence);
      const Cell loan[] = {C::of_text(code),
                           C::of_text(number),
                           C::of_text(set.key),
                           C::of_date(l.loan_date),
                           C::of_amount(l.amount),
                           C::of_amount(l.recovered),
                           C::of_text(l.loan_class),
                           C::of_amount(l.rate),
                           C::of_whole(l.interest_days),
                           l.last_interest.empty() ? C::none() : C::of_date(l.last_interest),
                           C::of_amount(l.installment),
                           C::of_amount(l.charge_rate),
                           C::of_text(l.basis)};
      load.add_row(loans, loan);
      ++figures.loans;
      if (kind == kEducation) ++figures.traced_loans;

      // What is left to pay: mostly much, sometimes less than one installment, now and
      // then nothing.
      const int left = static_cast<int>(random.pick({85, 10, 5}));
      // In the first case 20 to 100 percent of the amount is still owed: 5000 at 60 gives 300000,
      // then 3000.00. The second draws a small sum that does not depend on the loan, and the third
      // is a loan paid off.
      const double owed = left == 0   ? std::round(l.amount * static_cast<double>(random.between(20, 100))) / 100.0
                          : left == 1 ? random.cents(100, 20000)
                                      : 0.0;
      // Only the capital concept gets a balance row, also when nothing is owed.
      const Cell balance[] = {C::of_text(code), C::of_text(number), C::of_text(set.capital), C::of_amount(owed)};
      load.add_row(balances, balance);

      // Movements of the period: payments at the counter; a row without a mark is ignored.
      std::set<std::int64_t> days;
      // The set drops a day drawn twice, so the loop draws until it has enough different days. It
      // can end because at most three are wanted from a range of several weeks. The set also puts
      // the movements in date order.
      const std::size_t moves = random.pick({60, 25, 10, 5});
      while (days.size() < moves) days.insert(random.between(kPeriodStart + 1, kPeriodEnd - 1));
      for (const std::int64_t day : days) {
        const double value = random.cents(5000, 50000);
        const std::string date = date_text(day);
        // One movement in five has half of its value in Abono, rounded to cents: 150.30 gives
        // 7515, then 75.15.
        const double paid = random.chance(20) ? std::round(value * 50.0) / 100.0 : 0.0;
        const Cell movement[] = {C::of_text(code),    C::of_text(number), C::of_date(date),
                                 C::of_amount(value), C::of_amount(paid), C::of_text(random.chance(85) ? "X" : "")};
        load.add_row(movements, movement);
        // Rows without a mark are counted too, so this is the number of rows in LIB.
        ++figures.movements;
      }
    }
  }
  return figures;
}

}  // namespace cuopr::refhost
