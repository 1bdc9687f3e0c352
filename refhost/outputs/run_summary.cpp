#include "refhost/outputs/run_summary.h"

#include "refhost/text/shown_text.h"

#include <cstdio>

namespace cuopr::refhost {
namespace {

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
  }
  rows_ += rows.size();
}

std::string run_summary(const Payroll& p, const RowTotals& totals, const RunFigures& f) {
  const double rate = f.seconds > 0 ? static_cast<double>(p.loans.size()) / f.seconds : 0.0;
  std::string out = format("period %s: %zu loans, %zu rows in %.2f s (%.0f loans/s, %u %s; data checked in %.2f s)\n",
                           p.period.id.c_str(), p.loans.size(), totals.rows(), f.seconds, rate, f.workers,
                           f.workers == 1 ? "process" : "workers", f.check_seconds);
  out += format("  %-8s %10s %18s\n", "concept", "rows", "total");
  for (const auto& [code, t] : totals.by_concept())
    out += format("  %-8s %10zu %18.2f\n", sql_text_shown(code).c_str(), t.rows, t.total);
  if (f.left_out > 0) out += format("  %zu loans left out for bad data (--skip-invalid)\n", f.left_out);
  if (f.trace_records > 0) out += format("  %zu trace records\n", f.trace_records);
  return out;
}

}  // namespace cuopr::refhost
