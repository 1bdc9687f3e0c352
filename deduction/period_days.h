// Days of the payroll period that count: both ends included, at most TNM:Dias_Max (compared
// as REALs, truncated toward zero when it applies). Shared by the interest and charge steps.
#pragma once

#include <cstdint>

#include "deduction/arithmetic.h"
#include "host/host_records.h"
#include "notes/step_notes.h"

namespace cuopr {

template <Noting noting>
std::int32_t period_days(std::int32_t f_ini, std::int32_t f_fin, const TnmRecord& tnm, const StepNotes<noting>& note) {
  std::int32_t days = long_add(long_sub(f_fin, f_ini), 1);
  const double most = tnm.Dias_Max();
  note.whole("period_days", days);
  note.real("TNM:Dias_Max", most);
  if (note.decided("day_limit", most < static_cast<double>(days))) days = to_long(most);
  note.whole("Dias#", days);
  return days;
}

// Days of the calendar year of a day number, for the year basis "J".
inline double calendar_year_days(std::int32_t day_number) {
  return static_cast<double>(days_of_year(civil_from_day_number(day_number).year));
}

}  // namespace cuopr
