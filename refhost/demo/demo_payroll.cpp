#include "refhost/demo/demo_payroll.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "host/calendar.h"
#include "refhost/demo/demo_random.h"

namespace cuopr::refhost {
namespace {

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
};
constexpr ConceptSetRow kConceptSets[] = {
    {"PERS", "K01", "I01", 0.0, "A01", 1000.0, "PER"},  // personal loans: normal interest, insurance charge
    {"VIVI", "K02", "I02", 0.0, "", 0.0, "VIV"},        // housing: share of salary, elapsed-days interest inside it
    {"VEHI", "K03", "I03", 0.0, "A03", 5000.0, "VEH"},  // vehicles: class V, the system's interest method
    {"ANTI", "K04", "I04", 0.0, "", 0.0, "ANT"},        // salary advances: class P
    {"CONS", "K05", "", 0.0, "", 0.0, "CON"},           // purchases: share of salary, no interest
    {"EDUC", "K06", "I06", 0.0, "", 0.0, "EDU"},        // education: elapsed days, traced
};

struct Variable {
  const char* concept_code;
  const char* name;
  const char* value;
};
constexpr Variable kVariables[] = {
    {"K01", "MSP:BaseDev", "S"},  {"I01", "MSP:TpCalcInt", "N"}, {"I01", "MSP:TipoCuota", "N"},
    {"K02", "MSP:BaseDev", ""},   {"I02", "MSP:TpCalcInt", "D"}, {"I02", "MSP:TipoCuota", "A"},
    {"K03", "MSP:BaseDev", "S"},  {"I03", "MSP:TpCalcInt", ""},  {"I03", "MSP:TipoCuota", "N"},
    {"K04", "MSP:BaseDev", "S"},  {"I04", "MSP:TipoCuota", "N"}, {"K05", "MSP:BaseDev", ""},
    {"K06", "MSP:BaseDev", "S"},  {"K06", "MSP:Debug", "X"},     {"I06", "MSP:TpCalcInt", "D"},
    {"I06", "MSP:DebugInt", "X"}, {"I06", "MSP:TipoCuota", "N"},
};

std::string date_text(std::int64_t day_number) {
  const CivilDate d = civil_from_day_number(day_number);
  char text[16];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(d.year), d.month, d.day);
  return text;
}

const std::int64_t kPeriodStart = day_number_from_civil(2024, 1, 1);
const std::int64_t kPeriodEnd = day_number_from_civil(2024, 1, 31);
const std::int64_t kLastInterest = day_number_from_civil(2023, 12, 31);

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
      l.rate = static_cast<double>(random.between(24, 56)) / 2.0;
      l.installment = std::round(l.amount / static_cast<double>(random.between(12, 48)) * 100.0) / 100.0;
      l.charge_rate = random.chance(50) ? static_cast<double>(random.between(5, 15)) / 10.0 : 0.0;
      break;
    case kHousing:
      l.loan_class = random.chance(70) ? "A" : "V";
      l.amount = static_cast<double>(random.between(300, 1500)) * 100.0;
      l.rate = static_cast<double>(random.between(12, 24)) / 2.0;
      l.installment = static_cast<double>(random.between(10, 25)) * 100.0;  // hundredths of a percent of the salary
      l.last_interest = new_loan ? "" : date_text(kLastInterest);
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
      l.installment = std::round(salary * static_cast<double>(random.between(3, 8))) / 100.0;
      l.last_interest = new_loan ? "" : date_text(kLastInterest);
      l.interest_days = 30;
      break;
  }
  return l;
}

void insert_fixed_tables(Database& db) {
  sqlite3* h = db.handle();
  Statement(h, "INSERT INTO TNM (TNM, Divisor, Factor, Dias_Max) VALUES ('MEN', 30.0, 1000.0, 30.0)").step();
  Statement cpr(h, "INSERT INTO CPR (PERIODO, TNM, F_Ini, F_Fin) VALUES (?1, 'MEN', ?2, ?3)");
  cpr.bind(1, std::string_view(kDemoPeriod));
  cpr.bind(2, std::string_view(date_text(kPeriodStart))).bind(3, std::string_view(date_text(kPeriodEnd)));
  cpr.step();
  // The method for interest concepts that set none (I03).
  Statement(h, "INSERT INTO SYSTEM_VARIABLES (NOMBRE, VALOR) VALUES ('MSP:TpCalcInt', 'N')").step();
  Statement set(h,
                "INSERT INTO CMP (CMP, CPTO_K, CPTO_I, AjusteSld, CPTO_A, Valor_Min) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  for (const auto& c : kConceptSets) {
    set.reset();
    set.bind(1, std::string_view(c.key)).bind(2, std::string_view(c.capital)).bind(3, std::string_view(c.interest));
    set.bind(4, c.balance_adjustment).bind(5, std::string_view(c.charge)).bind(6, c.charge_minimum);
    set.step();
  }
  Statement variable(h, "INSERT INTO VARIABLES (CONCEPTO, NOMBRE, VALOR) VALUES (?1, ?2, ?3)");
  for (const auto& v : kVariables) {
    variable.reset();
    variable.bind(1, std::string_view(v.concept_code))
        .bind(2, std::string_view(v.name))
        .bind(3, std::string_view(v.value));
    variable.step();
  }
}

}  // namespace

DemoFigures write_demo_payroll(Database& db, std::size_t employees) {
  DemoRandom random(kSeed);
  DemoFigures figures;
  figures.employees = employees;
  sqlite3* h = db.handle();
  db.exec("BEGIN");
  insert_fixed_tables(db);

  Statement salary(h, "INSERT INTO HSL (EMPLEADO, Base) VALUES (?1, ?2)");
  Statement loan(h,
                 "INSERT INTO MSP (EMPLEADO, N_PRESTAMO, CMP, F_Prestamo, Valor, Valor_P, Clase, I, Per_I, F_Ult_Int, "
                 "Cuota, Porc_Cargo, Base_Dias) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
  Statement balance(h, "INSERT INTO BALANCES (EMPLEADO, N_PRESTAMO, CONCEPTO, Saldo) VALUES (?1, ?2, ?3, ?4)");
  Statement movement(
      h, "INSERT INTO LIB (EMPLEADO, N_PRESTAMO, FECHA, Valor, Abono, Marca) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  std::size_t sequence = 0;
  for (std::size_t e = 1; e <= employees; ++e) {
    char code[16];
    std::snprintf(code, sizeof code, "E%05zu", e);
    const double base = random.cents(120000, 900000);
    // A few employees have no salary record (they left before the period): no deduction.
    if (!random.chance(1)) {
      salary.reset();
      salary.bind(1, std::string_view(code)).bind(2, base);
      salary.step();
      ++figures.salary_records;
    }
    const std::size_t count = random.pick({25, 45, 22, 8});
    for (std::size_t n = 0; n < count; ++n) {
      const Kind kind = static_cast<Kind>(random.pick({40, 15, 12, 13, 18, 2}));
      LoanRow l = make_loan(random, kind, base);
      const ConceptSetRow& set = kConceptSets[kind];
      char number[32];
      std::snprintf(number, sizeof number, "%s-%s-%06zu", set.prefix, l.loan_date.substr(0, 4).c_str(), ++sequence);
      loan.reset();
      loan.bind(1, std::string_view(code)).bind(2, std::string_view(number)).bind(3, std::string_view(set.key));
      loan.bind(4, std::string_view(l.loan_date)).bind(5, l.amount).bind(6, l.recovered);
      loan.bind(7, std::string_view(l.loan_class)).bind(8, l.rate).bind(9, l.interest_days);
      if (l.last_interest.empty())
        loan.bind_null(10);
      else
        loan.bind(10, std::string_view(l.last_interest));
      loan.bind(11, l.installment).bind(12, l.charge_rate).bind(13, std::string_view(l.basis));
      loan.step();
      ++figures.loans;
      if (kind == kEducation) ++figures.traced_loans;

      // What is left to pay: mostly much, sometimes less than one installment, now and
      // then nothing.
      const int left = static_cast<int>(random.pick({85, 10, 5}));
      const double owed = left == 0   ? std::round(l.amount * static_cast<double>(random.between(20, 100))) / 100.0
                          : left == 1 ? random.cents(100, 20000)
                                      : 0.0;
      balance.reset();
      balance.bind(1, std::string_view(code)).bind(2, std::string_view(number)).bind(3, std::string_view(set.capital));
      balance.bind(4, owed);
      balance.step();

      // Movements of the period: payments at the counter; a row without a mark is ignored.
      std::set<std::int64_t> days;
      const std::size_t moves = random.pick({60, 25, 10, 5});
      while (days.size() < moves) days.insert(random.between(kPeriodStart + 1, kPeriodEnd - 1));
      for (const std::int64_t day : days) {
        const double value = random.cents(5000, 50000);
        movement.reset();
        movement.bind(1, std::string_view(code)).bind(2, std::string_view(number));
        movement.bind(3, std::string_view(date_text(day))).bind(4, value);
        movement.bind(5, random.chance(20) ? std::round(value * 50.0) / 100.0 : 0.0);
        movement.bind(6, std::string_view(random.chance(85) ? "X" : ""));
        movement.step();
        ++figures.movements;
      }
    }
  }
  db.exec("COMMIT");
  return figures;
}

}  // namespace cuopr::refhost
