/*
 * Renders numbers and dates into a buffer of the caller's and returns a view of the part written.
 * The view holds only while that buffer lives and is not reused.
 */
#include "trace/value_text.h"

#include <charconv>
#include <cmath>

#include "host/calendar.h"

namespace cuopr {
namespace {

// Writes n with at least `digits` digits, zero-filled; returns the end.
char* put_padded(char* out, char* end, std::int64_t n, int digits) {
  if (n < 0) {
    *out++ = '-';
    n = -n;
  }
  char tmp[24];
  const auto [p, ec] = std::to_chars(tmp, tmp + sizeof tmp, n);
  // Zeros come first while the number is short: 987 with four digits gives 0987, and 65535 stays
  // uncut.
  for (auto len = p - tmp; len < digits && out < end; ++len) *out++ = '0';
  for (const char* q = tmp; q < p && out < end; ++q) *out++ = *q;
  return out;
}

}  // namespace

std::string_view real_text(double value, ValueText& buffer) {
  // Answered before to_chars, which may write a sign for a negative NaN; the view is of a literal,
  // not the buffer.
  if (std::isnan(value)) return "nan";
  // General format with precision 15 matches printf's %.15g in the C locale, whatever locale is
  // set.
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 15);
  return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

std::string_view long_text(std::int32_t value, ValueText& buffer) {
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

std::string_view date_text(std::int64_t day_number, ValueText& buffer) {
  if (day_number == 0) return {};
  const CivilDate civil = civil_from_day_number(day_number);
  char* const begin = buffer.data();
  char* const end = begin + buffer.size();
  char* out = put_padded(begin, end, civil.day, 2);
  *out++ = '.';
  out = put_padded(out, end, civil.month, 2);
  *out++ = '.';
  out = put_padded(out, end, civil.year, 4);
  return {begin, static_cast<std::size_t>(out - begin)};
}

}  // namespace cuopr
