/*
 * Turns YYYY-MM-DD text into the four bytes of a date and back: day, month, then the year with its
 * low byte first. Both directions ask the host's calendar whether the day exists.
 */
#include "refhost/date_text.h"

#include <charconv>
#include <cstdio>

#include "host/calendar.h"

namespace cuopr::refhost {
namespace {

bool digits(std::string_view s, unsigned& out) {
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && p == s.data() + s.size();
}

}  // namespace

DateTextResult parse_date_text(std::string_view s, DateBytes& out) {
  unsigned y = 0, m = 0, d = 0;
  // The length is tested first, so that positions 4 and 7 exist when they are read.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !digits(s.substr(0, 4), y) || !digits(s.substr(5, 2), m) ||
      !digits(s.substr(8, 2), d))
    return DateTextResult::malformed;
  if (y == 0 || !is_valid_civil(y, m, d)) return DateTextResult::no_such_date;
  // 2024-01-31 becomes 31, 1, 0xE8, 0x07, as 2024 is 0x07E8.
  out = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(y & 0xFF),
         static_cast<std::uint8_t>(y >> 8)};
  return DateTextResult::valid;
}

std::optional<std::string> date_bytes_text(const DateBytes& date) {
  const unsigned year = static_cast<unsigned>(date[2]) | (static_cast<unsigned>(date[3]) << 8);
  // Two bytes hold years up to 65535, but the text has room for four digits of year.
  if (day_number_from_date(date) == 0 || year > 9999) return std::nullopt;
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, static_cast<unsigned>(date[1]),
                static_cast<unsigned>(date[0]));
  return text;
}

}  // namespace cuopr::refhost
