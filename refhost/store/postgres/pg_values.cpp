/*
 * Converts decoded binary values into dates and numbers for the host. Both date functions shift
 * the server's day count to the calendar's day numbers; pg_date_bytes refuses what the host cannot
 * write, while pg_date_text has a text for every value.
 */
#include "refhost/store/postgres/pg_values.h"

#include <cstdio>
#include <limits>

#include "host/calendar.h"

namespace cuopr::refhost {
namespace {

constexpr std::int64_t kDayNumberOf2000 = 730120;  // 1 January 2000

}  // namespace

std::optional<DateBytes> pg_date_bytes(std::int32_t days) {
  if (days == std::numeric_limits<std::int32_t>::min() || days == std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  // The sum is made in 64 bits, so no day count overflows: 30 gives 730150, which is 31 January
  // 2000.
  const std::int64_t day_number = kDayNumberOf2000 + days;
  const CivilDate civil = civil_from_day_number(day_number);
  if (civil.year < 1 || civil.year > 9999) return std::nullopt;
  return date_from_day_number(day_number);
}

std::string pg_date_text(std::int32_t days) {
  if (days == std::numeric_limits<std::int32_t>::min()) return "-infinity";
  if (days == std::numeric_limits<std::int32_t>::max()) return "infinity";
  const CivilDate civil = civil_from_day_number(kDayNumberOf2000 + days);
  // Year 0 of the proleptic calendar is 1 BC.
  const bool bc = civil.year < 1;
  // Year 0 is written as 0001 BC and year -43 as 0044 BC.
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u%s", static_cast<long long>(bc ? 1 - civil.year : civil.year),
                civil.month, civil.day, bc ? " BC" : "");
  return text;
}

std::optional<double> pg_number(unsigned type, std::string_view bytes) {
  switch (type) {
    case pg_oid::kFloat8: return pg_float8(bytes);
    case pg_oid::kFloat4: return static_cast<double>(pg_float4(bytes));
    case pg_oid::kInt2:
    case pg_oid::kInt4:
    // The width comes from the bytes themselves. Integers beyond 2^53 are rounded to the nearest
    // double.
    case pg_oid::kInt8: return static_cast<double>(pg_integer(bytes));
    default: return std::nullopt;
  }
}

}  // namespace cuopr::refhost
