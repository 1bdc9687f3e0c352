// Day numbers and the DATE form. Day number 1 is 1 January of year 1 of the proleptic
// Gregorian calendar and each later day is one more; day number 0 is "no date". The civil
// conversions come from std::chrono; because its years stop at 32767, a date is first moved
// by whole 400-year cycles (146097 days, after which the calendar repeats) into years 1 to 400.
#pragma once

#include <cstdint>

#include "host/storage_forms.h"

namespace cuopr {

struct CivilDate {
  std::int64_t year;
  unsigned month;  // [1, 12]
  unsigned day;    // [1, 31]
};

// Year, month and day of any day number; 0 and below follow the calendar backwards
// (day number 0 is 31 December of year 0).
CivilDate civil_from_day_number(std::int64_t day_number);

// Day number of a valid civil date.
std::int64_t day_number_from_civil(std::int64_t year, unsigned month, unsigned day);

// True when month and day form a date of that year.
bool is_valid_civil(std::int64_t year, unsigned month, unsigned day);

// DATE field to day number: four zero bytes, and bytes that form no valid date with a year of
// 1 or more, give 0.
std::int32_t day_number_from_date(const DateBytes& date);

// Day number to DATE field: numbers below 1 or after 31 December 65535 give four zero bytes.
DateBytes date_from_day_number(std::int64_t day_number);

// Days of a calendar year, as the difference of the day numbers of 31 December and 1 January
// plus one: 365 or 366.
std::int32_t days_of_year(std::int64_t year);

}  // namespace cuopr
