/*
 * Adds up the rows of each concept as the loans come in, then prints those totals with the run's
 * figures as a text table. All rows must have gone through RowTotals::add before run_summary is
 * called.
 */
#include "refhost/outputs/run_summary.h"

#include "refhost/text/shown_text.h"

#include <cstdio>
#include <stdexcept>

#include "refhost/text/minor_units.h"

namespace cuopr::refhost {
namespace {

// A line is cut at 511 characters. The values go to a C variadic function, so strings are passed
// as c_str().
std::string format(const char* pattern, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

}  // namespace

void RowTotals::add(const std::vector<QueueRow>& rows) {
  for (const auto& row : rows) {
    auto& t = by_concept_[row.concept_code];
    ++t.rows;
    t.total += row.amount;
    // Payables of 100, 0 and -20 give 3 rows, 2 to pay and a total of 80.
    if (row.payable != 0) ++t.rows_to_pay;
    if (__builtin_add_overflow(t.payable, row.payable, &t.payable))
      throw std::overflow_error("the payable total of concept " + sql_text_shown(row.concept_code) +
                                " is beyond a 64-bit whole number of minor units");
  }
  rows_ += rows.size();
}

std::string run_summary(const Payroll& p, const RowTotals& totals, const RunFigures& f) {
  // A run too short to measure shows a rate of 0 instead of dividing by zero.
  const double rate = f.seconds > 0 ? static_cast<double>(p.loans.size()) / f.seconds : 0.0;
  std::string out = format("period %s: %zu loans, %zu rows in %.2f s (%.0f loans/s, %u %s; data checked in %.2f s)\n",
                           p.period.id.c_str(), p.loans.size(), totals.rows(), f.seconds, rate, f.workers,
                           f.workers == 1 ? "process" : "workers", f.check_seconds);
  // The payable total is what the rows to pay add up to; the exact total is the REALs' sum.
  out += format("  %-8s %10s %10s %22s %24s\n", "concept", "rows", "to pay", "payable", "exact total");
  const int decimals = p.money.decimals;
  // 17 significant digits are enough to read the same double back.
  for (const auto& [code, t] : totals.by_concept())
    out += format("  %-8s %10zu %10zu %22s %24.17g\n", sql_text_shown(code).c_str(), t.rows, t.rows_to_pay,
                  minor_units_text(t.payable, decimals).c_str(), t.total);
  out += format("  amounts are paid in the minor unit of %d decimals (HOST_SETTINGS %s)\n", decimals, "Decimals");
  if (f.left_out > 0) out += format("  %zu loans left out for bad data (--skip-invalid)\n", f.left_out);
  if (f.trace_records > 0) out += format("  %zu trace records\n", f.trace_records);
  return out;
}

}  // namespace cuopr::refhost
