#include "refhost/text/minor_units.h"

#include <charconv>
#include <cmath>

namespace cuopr::refhost {
namespace {

constexpr std::int64_t kPowersOfTen[] = {
    1,         10,         100,         1000,         10000,         100000,         1000000,         10000000,
    100000000, 1000000000, 10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000, 1000000000000000};

// The whole number q / d, halves away from zero; q >= 0, d > 0.
std::int64_t divided_rounded(std::int64_t q, std::int64_t d) {
  const std::int64_t whole = q / d;
  return whole + (q % d >= d - q % d ? 1 : 0);
}

// |amount| < 1e15: its 15 significant digits as a whole number D and its exponent E, so that
// the decimal is D * 10^(E - 14); then D * 10^(E - 14 + decimals) rounded.
std::optional<std::int64_t> from_fifteen_digits(double magnitude, int decimals) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 14);
  if (ec != std::errc{}) return std::nullopt;
  std::int64_t digits = 0;
  const char* p = text;
  for (; p < end && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits = digits * 10 + (*p - '0');
  int exponent = 0;
  if (p < end) {
    const char* from = p + 1 < end && p[1] == '+' ? p + 2 : p + 1;
    if (std::from_chars(from, end, exponent).ec != std::errc{}) return std::nullopt;
  }
  const int shift = exponent - 14 + decimals;
  if (shift >= 0) {
    std::int64_t units = 0;
    if (__builtin_mul_overflow(digits, kPowersOfTen[shift], &units)) return std::nullopt;
    return units;
  }
  if (-shift > 15) return 0;  // below a tenth of the minor unit
  return divided_rounded(digits, kPowersOfTen[-shift]);
}

// |amount| >= 1e15: a REAL this large is a multiple of 1/8, so its whole part and its fraction
// in minor units are exact.
std::optional<std::int64_t> from_exact_value(double magnitude, int decimals) {
  const double whole = std::trunc(magnitude);
  if (whole >= 9.2e18) return std::nullopt;
  const double fraction = std::round((magnitude - whole) * static_cast<double>(kPowersOfTen[decimals]));
  std::int64_t units = 0;
  if (__builtin_mul_overflow(static_cast<std::int64_t>(whole), kPowersOfTen[decimals], &units) ||
      __builtin_add_overflow(units, static_cast<std::int64_t>(fraction), &units))
    return std::nullopt;
  return units;
}

}  // namespace

std::optional<std::int64_t> payable_minor_units(double amount, int decimals) {
  if (!std::isfinite(amount) || decimals < kFewestDecimals || decimals > kMostDecimals) return std::nullopt;
  const double magnitude = std::fabs(amount);
  const auto units =
      magnitude >= 1e15 ? from_exact_value(magnitude, decimals) : from_fifteen_digits(magnitude, decimals);
  if (!units) return std::nullopt;
  return std::signbit(amount) ? -*units : *units;
}

std::string minor_units_text(std::int64_t units, int decimals) {
  // The magnitude of INT64_MIN has no int64 of its own.
  const std::uint64_t magnitude =
      units < 0 ? static_cast<std::uint64_t>(-(units + 1)) + 1 : static_cast<std::uint64_t>(units);
  std::string digits = std::to_string(magnitude);
  const auto width = static_cast<std::size_t>(decimals);
  if (digits.size() <= width) digits.insert(0, width + 1 - digits.size(), '0');
  if (width > 0) digits.insert(digits.size() - width, 1, '.');
  return units < 0 ? "-" + digits : digits;
}

double minor_units_value(std::int64_t units, int decimals) {
  return static_cast<double>(units) / static_cast<double>(kPowersOfTen[decimals]);
}

}  // namespace cuopr::refhost
