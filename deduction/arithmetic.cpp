#include "deduction/arithmetic.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace cuopr {

double round_whole(double x) {
  if (!std::isfinite(x)) return x;
  const double magnitude_of_x = std::fabs(x);
  if (magnitude_of_x >= 1e15) return std::round(x);

  // The 15-digit decimal value lies within 5e-15 × |x| of x. Unless x is that close to a
  // half, both fall on the same side of it, and rounding x itself (halves away from zero)
  // gives the same whole number.
  const double whole_part = static_cast<double>(static_cast<std::int64_t>(magnitude_of_x));  // exact below 1e15
  const double fraction = magnitude_of_x - whole_part;                                       // exact
  if (std::fabs(fraction - 0.5) > magnitude_of_x * 1e-14 + 1e-300)
    return std::copysign(fraction > 0.5 ? whole_part + 1.0 : whole_part, x);
  return round_whole_by_digits(x);
}

double round_whole_by_digits(double x) {
  if (!std::isfinite(x)) return x;
  if (std::fabs(x) >= 1e15) return std::round(x);

  // d.dddddddddddddde±XX: the 15 significant digits, correctly rounded from the binary value.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 14).ptr;
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[15];
  digits[0] = *p++;
  ++p;  // the decimal point
  for (int i = 1; i < 15; ++i) digits[i] = *p++;
  ++p;  // 'e'
  int exponent = 0;
  std::from_chars(*p == '+' ? p + 1 : p, end, exponent);

  // The value is 0.d1d2...d15 × 10^(exponent + 1): the first exponent + 1 digits are whole.
  // At most 16 whole digits: below 1e15 the 15 digits can still read as 1.00000000000000e+15.
  const int whole_digits = exponent + 1;
  double magnitude = 0.0;
  if (whole_digits >= 0) {
    std::int64_t whole = 0;
    for (int i = 0; i < whole_digits; ++i) whole = whole * 10 + (i < 15 ? digits[i] - '0' : 0);
    if (whole_digits < 15 && digits[whole_digits] >= '5') ++whole;
    magnitude = static_cast<double>(whole);
  }
  return negative ? -magnitude : magnitude;
}

std::int32_t to_long(double x) {
  if (std::isnan(x)) return 0;
  if (x <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (x >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(x);
}

}  // namespace cuopr
