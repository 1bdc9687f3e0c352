/*
 * Converts between day numbers, civil dates and DATE fields by shifting std::chrono's epoch. Years
 * or day numbers beyond the range used directly are reduced to a 400-year cycle with floor_div,
 * converted there, and moved back by the same number of cycles. The DATE functions build on this
 * and use 0 or four zero bytes for whatever has no valid form.
 */
#include "host/calendar.h"

#include <chrono>

#include "cuopr/records.h"

namespace cuopr {
namespace {

constexpr std::int64_t kDaysPer400Years = 146097;
// Day number of 1970-01-01, the epoch of std::chrono::sys_days.
constexpr std::int64_t kDayNumberOfUnixEpoch = 719163;
constexpr std::int64_t kLastDateDayNumber = 23936166;    // 31 December 65535
constexpr std::int64_t kLastChronoDayNumber = 11967900;  // 31 December 32767

// Rounds towards minus infinity, where C++ division rounds towards zero: -1 by 400 gives -1, not
// 0. Without it years and day numbers below 1 would land outside the first cycle.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

CivilDate civil_from_day_number(std::int64_t day_number) {
  if (day_number >= 1 && day_number <= kLastChronoDayNumber) {  // std::chrono's own range: no shift needed
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{day_number - kDayNumberOfUnixEpoch}}};
    return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day())};
  }
  // The minus one keeps the last day of a cycle in that cycle. Day number 0 gives cycle -1 and day
  // 146097 within it, 31 December 400, which moves back to year 0.
  const std::int64_t cycles = floor_div(day_number - 1, kDaysPer400Years);
  const std::int64_t within = day_number - cycles * kDaysPer400Years;  // [1, 146097]: years 1 to 400
  const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{within - kDayNumberOfUnixEpoch}}};
  return {static_cast<int>(ymd.year()) + cycles * 400, static_cast<unsigned>(ymd.month()),
          static_cast<unsigned>(ymd.day())};
}

// The date must already be valid, as is_valid_civil would find it; nothing is checked here.
std::int64_t day_number_from_civil(std::int64_t year, unsigned month, unsigned day) {
  if (year >= 1 && year <= 32767) {  // std::chrono's own range: no shift needed
    const std::chrono::sys_days days{std::chrono::year{static_cast<int>(year)} / std::chrono::month{month} /
                                     std::chrono::day{day}};
    return days.time_since_epoch().count() + kDayNumberOfUnixEpoch;
  }
  // Year 400 stays in cycle 0 and year 0 falls in cycle -1 as year 400, so a leap year stays a
  // leap year after the move.
  const std::int64_t cycles = floor_div(year - 1, 400);
  const int within = static_cast<int>(year - cycles * 400);  // [1, 400]
  const std::chrono::sys_days days{std::chrono::year{within} / std::chrono::month{month} / std::chrono::day{day}};
  return days.time_since_epoch().count() + kDayNumberOfUnixEpoch + cycles * kDaysPer400Years;
}

bool is_valid_civil(std::int64_t year, unsigned month, unsigned day) {
  if (year >= 1 && year <= 32767)
    return std::chrono::year_month_day{std::chrono::year{static_cast<int>(year)}, std::chrono::month{month},
                                       std::chrono::day{day}}
        .ok();
  const std::int64_t cycles = floor_div(year - 1, 400);
  const int within = static_cast<int>(year - cycles * 400);
  return std::chrono::year_month_day{std::chrono::year{within}, std::chrono::month{month}, std::chrono::day{day}}.ok();
}

std::int32_t day_number_from_date(const DateBytes& date) {
  unsigned day = 0, month = 0, stored_year = 0;
  cuopr_get_date(date.data(), &day, &month, &stored_year);
  const int year = static_cast<int>(stored_year);
  // std::chrono accepts year 0, so ok() below would not turn it away.
  if (year == 0) return 0;
  // Years past std::chrono's 32767 move back by 82 cycles, into years -32 to 32735.
  const int cycles = year > 32767 ? 82 : 0;
  const std::chrono::year_month_day ymd{std::chrono::year{year - cycles * 400}, std::chrono::month{month},
                                        std::chrono::day{day}};
  // 29 February 2023 ends here as 0, just like an empty field.
  if (!ymd.ok()) return 0;
  return static_cast<std::int32_t>(std::chrono::sys_days{ymd}.time_since_epoch().count() + kDayNumberOfUnixEpoch +
                                   cycles * kDaysPer400Years);
}

DateBytes date_from_day_number(std::int64_t day_number) {
  // Holds the year to 1 to 65535 before it is narrowed to unsigned; 23936167 would already be in
  // year 65536.
  if (day_number < 1 || day_number > kLastDateDayNumber) return {0, 0, 0, 0};
  const CivilDate civil = civil_from_day_number(day_number);  // a year of [1, 65535]
  DateBytes date{};
  cuopr_put_date(date.data(), civil.day, civil.month, static_cast<unsigned>(civil.year));
  return date;
}

std::int32_t days_of_year(std::int64_t year) {
  // 31 December less 1 January plus one is 366 exactly in the leap years; leap years repeat
  // every 400 years, so outside std::chrono's years the year within its cycle decides.
  if (year >= 1 && year <= 32767) return std::chrono::year{static_cast<int>(year)}.is_leap() ? 366 : 365;
  // Year 40000 becomes 400 and has 366 days.
  const int within = static_cast<int>(year - floor_div(year - 1, 400) * 400);  // [1, 400]
  return std::chrono::year{within}.is_leap() ? 366 : 365;
}

}  // namespace cuopr
