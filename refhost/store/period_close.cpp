/*
 * Works out what closing a payroll period changes and returns it as a plan, without storing
 * anything. plan_close() goes through the ledger's loans and, for the steps switched on, lists
 * interest dates, balances and movement marks with their values before and after; period_after()
 * gives the period that follows. Days are reckoned as sys_days and money in whole minor units,
 * both turned back at the end. A date or amount that cannot be converted throws, and then there is
 * no plan at all.
 */
#include "refhost/store/period_close.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "refhost/store/payroll.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

std::chrono::sys_days parsed_day(const std::string& text, const std::string& what) {
  int y = 0;
  unsigned m = 0, d = 0;
  // sscanf does not mind text after the last number, so the length is tested as well.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2u-%2u", &y, &m, &d) != 3)
    throw std::runtime_error(what + " " + sql_quoted(text) + " forms no date");
  const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  // Three numbers need not make a day: 2024-02-30 gets this far and is refused here.
  if (!day.ok()) throw std::runtime_error(what + " " + sql_quoted(text) + " forms no date");
  return std::chrono::sys_days{day};
}

std::string day_text(std::chrono::sys_days day) {
  const std::chrono::year_month_day ymd{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return text;
}

// Throws where the amount has no count in minor units, with `what` naming the value in the
// message.
std::int64_t minor_units(double amount, int decimals, const std::string& what) {
  const std::optional<std::int64_t> units = payable_minor_units(amount, decimals);
  if (!units) throw std::runtime_error(what + " cannot be counted in whole minor units");
  return *units;
}

std::string name_of(const LedgerLoan& loan) {
  return "EMPLEADO " + sql_quoted(loan.employee) + ", N_PRESTAMO " + sql_quoted(loan.number);
}

// Fills in only the place of the change; the caller adds the values and, where needed, the concept
// or movement.
ValueChange change_of(const char* table, const char* column, const LedgerLoan& loan) {
  ValueChange c;
  c.table = table;
  c.column = column;
  c.employee = loan.employee;
  c.number = loan.number;
  return c;
}

}  // namespace

std::string last_day_of_interest(const CloseLedger& ledger) {
  const auto first = parsed_day(ledger.first_day, "CPR.F_Ini");
  const auto last = parsed_day(ledger.last_day, "CPR.F_Fin");
  // The first day counts as day 1: from 2024-03-01 a limit of 30 ends on 2024-03-30, and one of 45
  // is cut to the period's last day. A fraction of a day is dropped. A limit outside this range,
  // or one that is not finite, is ignored.
  if (std::isfinite(ledger.day_limit) && ledger.day_limit >= 1 && ledger.day_limit < 100000) {
    const auto limited = first + std::chrono::days{static_cast<long>(ledger.day_limit) - 1};
    return day_text(std::min(last, limited));
  }
  return day_text(last);
}

NewPeriod period_after(const std::string& id, const std::string& payroll_type, const std::string& first_day,
                       const std::string& last_day) {
  using namespace std::chrono;
  const sys_days first = parsed_day(first_day, "CPR.F_Ini");
  const sys_days last = parsed_day(last_day, "CPR.F_Fin");
  if (last < first) throw std::runtime_error("CPR.F_Fin " + sql_quoted(last_day) + " is before F_Ini");
  const year_month_day a{first};
  const year_month_day b{last};
  NewPeriod next{.id = id, .payroll_type = payroll_type, .first_day = {}, .last_day = {}};
  // A full calendar month is followed by the next full month, whatever its length: January 2024
  // leads to 2024-02-01 to 2024-02-29, and December to January of the next year.
  const bool one_month = a.day() == day{1} && b.year() == a.year() && b.month() == a.month() &&
                         b.day() == year_month_day_last{a.year(), month_day_last{a.month()}}.day();
  if (one_month) {
    const year_month following = year_month{a.year(), a.month()} + months{1};
    next.first_day = day_text(sys_days{following / day{1}});
    next.last_day = day_text(sys_days{following / std::chrono::last});
  } else {
    // Other periods keep their number of days: 2024-01-01 to 2024-01-15 leads to 2024-01-16 to
    // 2024-01-30.
    next.first_day = day_text(last + days{1});
    next.last_day = day_text(last + (last - first) + days{1});
  }
  return next;
}

// Joins the steps that are on, as in "dates,movements"; empty when none is.
std::string steps_text(const CloseSteps& steps) {
  std::string text;
  const auto add = [&](bool on, const char* name) {
    if (on) text += (text.empty() ? "" : ",") + std::string(name);
  };
  add(steps.move_dates, "dates");
  add(steps.take_capital, "capital");
  add(steps.apply_movements, "movements");
  return text;
}

ClosePlan plan_close(const CloseLedger& ledger, const CloseSteps& steps) {
  ClosePlan plan;
  // Worked out only when dates are moved, so that otherwise the period's dates are not parsed and
  // cannot throw.
  const std::string last_interest = steps.move_dates ? last_day_of_interest(ledger) : std::string();
  const int decimals = ledger.decimals;
  for (const LedgerLoan& loan : ledger.loans) {
    // A loan without a date compares as different and gets one, with no value before; a loan
    // already at that day adds no change.
    if (steps.move_dates && loan.charged_interest && loan.last_interest != last_interest) {
      ValueChange date = change_of("MSP", "F_Ult_Int", loan);
      if (loan.last_interest) date.before = *loan.last_interest;
      date.after = last_interest;
      plan.changes.push_back(std::move(date));
      ++plan.dates_moved;
    }
    if (loan.capital_concept.empty()) continue;
    const std::int64_t capital = steps.take_capital ? loan.capital_payable : 0;
    std::int64_t moved = 0;
    if (steps.apply_movements)
      for (const LedgerMovement& m : loan.movements)
        moved += minor_units(m.amount, decimals, "a LIB Valor of " + name_of(loan)) -
                 minor_units(m.credit, decimals, "a LIB Abono of " + name_of(loan));
    // Movements that cancel out leave the balance alone but go on, as their marks are still to be
    // emptied.
    if (capital == 0 && moved == 0 && (!steps.apply_movements || loan.movements.empty())) continue;
    plan.capital_taken += capital;
    plan.movements_taken += moved;
    if (!loan.balance) {
      if (capital != 0 || moved != 0)
        plan.below_zero.push_back(name_of(loan) + " has no BALANCES row of " + sql_quoted(loan.capital_concept) + ": " +
                                  minor_units_text(-(capital + moved), decimals) + " is left off");
    } else if (capital != 0 || moved != 0) {
      const std::int64_t before = minor_units(*loan.balance, decimals, "the BALANCES Saldo of " + name_of(loan));
      // Subtracted as integers so that no binary fractions creep in: with two decimals, 1000.00
      // less 250.00 of capital and 80.00 of movements is 100000 - 25000 - 8000 = 67000, stored as
      // 670.00.
      const std::int64_t after = before - capital - moved;
      double scale = 1;
      for (int i = 0; i < decimals; ++i) scale *= 10;
      const double after_value = static_cast<double>(after) / scale;
      // A balance below zero is reported, yet its change stays in the plan.
      if (after < 0) plan.below_zero.push_back(name_of(loan) + " " + minor_units_text(after, decimals));
      ValueChange balance = change_of("BALANCES", "Saldo", loan);
      balance.concept_code = loan.capital_concept;
      balance.before = *loan.balance;
      balance.after = after_value;
      plan.changes.push_back(std::move(balance));
      ++plan.balances_changed;
    }
    if (!steps.apply_movements) continue;
    for (const LedgerMovement& m : loan.movements) {
      ValueChange mark = change_of("LIB", "Marca", loan);
      // The whole movement goes along with the change, since a loan can have several and its own
      // key does not tell them apart.
      mark.movement = m;
      mark.before = m.mark;
      mark.after = std::string();
      plan.changes.push_back(std::move(mark));
      ++plan.movements_applied;
    }
  }
  return plan;
}

}  // namespace cuopr::refhost
