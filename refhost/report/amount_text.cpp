/*
 * Turns REAL amounts, whole minor units and counts into text for a reader. A REAL below 1e15 is
 * first made a whole number of hundredths by decimal rounding and then cut into units and
 * decimals; a larger one is printed directly. These and the whole-number inputs go through the
 * same grouping of digits, and the sign is put on after it.
 */
#include "refhost/report/amount_text.h"

#include "refhost/text/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "refhost/text/minor_units.h"

namespace cuopr::refhost {
namespace {

// Expects bare digits, because a sign or a point would be counted as one: "1234567" gets commas
// where 6 and 3 digits are left, but "-123" would become "-,123".
std::string grouped(const std::string& digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// The amount in hundredths, from its 15 significant digits, halves away from zero; |x| < 1e15.
std::uint64_t hundredths(double magnitude) {
  char text[32];
  // One digit before the point and 14 after it make 15. The REAL 1.005, stored a little below
  // that, gives the digits 100500000000000 and exponent 0; divided by 10^12 that is 100 and
  // exactly one half, so 101.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 14);
  if (ec != std::errc{}) return 0;
  std::uint64_t digits = 0;  // the 15 digits as a whole number
  const char* p = text;
  for (; p < end && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
  int exponent = 0;
  if (p < end) {
    // from_chars takes a minus sign but no plus, so a plus is stepped over.
    const char* digits_from = p + 1 < end && p[1] == '+' ? p + 2 : p + 1;
    std::from_chars(digits_from, end, exponent);
  }
  // magnitude = digits * 10^(exponent - 14), so hundredths = digits * 10^(exponent - 12).
  int shift = exponent - 12;
  // Rounding to 15 digits can carry 999999999999999.9 up to 1e15, which makes a shift of 3; the
  // resulting 10^17 still fits.
  if (shift >= 0) {
    for (; shift > 0; --shift) digits *= 10;
    return digits;
  }
  // Less than 10^15 divided by 10^17 or more is below half a hundredth; leaving here also keeps
  // the divisor from overflowing.
  if (-shift > 16) return 0;
  std::uint64_t divisor = 1;
  for (; shift < 0; ++shift) divisor *= 10;
  const std::uint64_t whole = digits / divisor;
  return whole + (2 * (digits % divisor) >= divisor ? 1 : 0);
}

}  // namespace

std::string amount_shown(double amount) {
  if (!std::isfinite(amount)) return amount_exact(amount);
  const double magnitude = std::fabs(amount);
  std::string digits;
  if (magnitude >= 1e15) {
    // Room for the 309 digits of the largest double, the point and two decimals.
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::fixed, 2);
    digits.assign(text, ec == std::errc{} ? end : text);
  } else {
    const std::string cents = std::to_string(hundredths(magnitude));
    // Padding to three digits leaves one before the point: 5 becomes "005" and then "0.05".
    const std::string padded = std::string(cents.size() < 3 ? 3 - cents.size() : 0, '0') + cents;
    digits = padded.substr(0, padded.size() - 2) + "." + padded.substr(padded.size() - 2);
  }
  const std::size_t point = digits.find('.');
  std::string out = grouped(digits.substr(0, point)) + digits.substr(point);
  // -0.004 rounds to "0.00" and is shown without a minus.
  const bool zero = out.find_first_not_of("0.,") == std::string::npos;
  return amount < 0 && !zero ? "-" + out : out;
}

std::string amount_exact(double amount) { return number_text(amount, kRowSpelling); }

std::string minor_units_shown(std::int64_t units, int decimals) {
  const std::string text = minor_units_text(units, decimals);
  // The sign comes off first so that grouped sees digits alone; text without a point is grouped
  // whole.
  const bool negative = text.front() == '-';
  const std::size_t point = text.find('.');
  const std::string whole =
      text.substr(negative ? 1 : 0, point == std::string::npos ? std::string::npos : point - (negative ? 1 : 0));
  return (negative ? "-" : "") + grouped(whole) + (point == std::string::npos ? "" : text.substr(point));
}

std::string count_shown(unsigned long long count) { return grouped(std::to_string(count)); }

}  // namespace cuopr::refhost
