/*
 * Converts dates between "YYYY-MM-DD" text and the four bytes of the DATE form: day, month, then
 * the year with its low byte first. Both directions check the calendar.
 */
#include "refhost/session/date_text.h"

#include <cstdio>

#include "host/calendar.h"

namespace cuopr::refhost {
namespace {

// The digits of s[from, from + count) as a number; false when any of them is no digit.
bool digits(std::string_view s, std::size_t from, std::size_t count, unsigned& out) {
  unsigned value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    // A character below '0' wraps round to a large unsigned value, so one comparison refuses those
    // on either side of the digits.
    const unsigned digit = static_cast<unsigned char>(s[i]) - static_cast<unsigned>('0');
    if (digit > 9) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

}  // namespace

DateTextResult parse_date_text(std::string_view s, DateBytes& out) {
  unsigned y = 0, m = 0, d = 0;
  // The length is tested first, so that the fixed positions read after it exist.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !digits(s, 0, 4, y) || !digits(s, 5, 2, m) || !digits(s, 8, 2, d))
    return DateTextResult::malformed;
  if (y == 0 || !is_valid_civil(y, m, d)) return DateTextResult::no_such_date;
  // 2024-02-29 becomes 29, 2, 0xE8, 0x07, since 2024 is 0x07E8. The output is written only for a
  // valid date.
  out = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(y & 0xFF),
         static_cast<std::uint8_t>(y >> 8)};
  return DateTextResult::valid;
}

std::optional<std::string> date_bytes_text(const DateBytes& date) {
  const unsigned year = static_cast<unsigned>(date[2]) | (static_cast<unsigned>(date[3]) << 8);
  // Two bytes can hold years up to 65535, but the text has room for four digits.
  if (day_number_from_date(date) == 0 || year > 9999) return std::nullopt;
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, static_cast<unsigned>(date[1]),
                static_cast<unsigned>(date[0]));
  return text;
}

}  // namespace cuopr::refhost
