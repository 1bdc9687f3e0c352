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

// Most amounts are far from a half of the minor unit: then the 15 digits and the REAL itself
// round alike, and the digits need not be written. The 15-digit decimal is within 5e-15 of the
// REAL, relatively, and the scaled REAL within 1.2e-16 of its exact product; a scaled amount
// farther than 2e-14 of itself from the nearest half rounds to the same whole number either way.
std::optional<std::int64_t> far_from_a_half(double magnitude, int decimals) {
  const double scaled = magnitude * static_cast<double>(kPowersOfTen[decimals]);
  if (!(scaled < 1e13)) return std::nullopt;
  const double whole = std::floor(scaled);
  const double from_half = std::fabs(scaled - whole - 0.5);
  if (!(from_half > scaled * 2e-14 + 1e-300)) return std::nullopt;
  return static_cast<std::int64_t>(scaled - whole > 0.5 ? whole + 1 : whole);
}

std::optional<std::int64_t> payable_minor_units(double amount, int decimals) {
  if (!std::isfinite(amount) || decimals < kFewestDecimals || decimals > kMostDecimals) return std::nullopt;
  const double magnitude = std::fabs(amount);
  if (const auto quick = far_from_a_half(magnitude, decimals)) return std::signbit(amount) ? -*quick : *quick;
  const auto units =
      magnitude >= 1e15 ? from_exact_value(magnitude, decimals) : from_fifteen_digits(magnitude, decimals);
  if (!units) return std::nullopt;
  return std::signbit(amount) ? -*units : *units;
}

void append_minor_units(std::string& out, std::int64_t units, int decimals) {
  // The magnitude of INT64_MIN has no int64 of its own.
  const std::uint64_t magnitude =
      units < 0 ? static_cast<std::uint64_t>(-(units + 1)) + 1 : static_cast<std::uint64_t>(units);
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude);
  auto count = static_cast<int>(end - digits);
  if (units < 0) out.push_back('-');
  if (count <= decimals) {
    out.push_back('0');
    if (decimals > 0) out.push_back('.');
    out.append(static_cast<std::size_t>(decimals - count), '0');
    out.append(digits, end);
    return;
  }
  out.append(digits, digits + (count - decimals));
  if (decimals > 0) {
    out.push_back('.');
    out.append(end - decimals, end);
  }
}

std::string minor_units_text(std::int64_t units, int decimals) {
  std::string out;
  append_minor_units(out, units, decimals);
  return out;
}

double minor_units_value(std::int64_t units, int decimals) {
  return static_cast<double>(units) / static_cast<double>(kPowersOfTen[decimals]);
}

}  // namespace cuopr::refhost
