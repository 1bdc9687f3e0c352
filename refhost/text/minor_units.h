// Amounts in the currency's minor unit (cents with 2 decimals, whole units with 0): the amount
// that can be paid of a REAL, as a whole number of minor units, and its text in fixed decimals.
// The rounding is the module's "in decimal arithmetic", at the minor unit: the decimal value of
// the REAL to 15 significant digits (what "%.14e" prints), halves away from zero. From 1e15 on,
// where 15 digits no longer hold the whole units, the REAL's exact binary value is rounded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cuopr::refhost {

// The decimals that a currency's minor unit may have (ISO 4217 has 0 to 4).
inline constexpr int kFewestDecimals = 0;
inline constexpr int kMostDecimals = 4;
inline constexpr int kDefaultDecimals = 2;

// The amount in minor units of `decimals` decimals; none when it is no finite number or beyond
// a 64-bit whole number of minor units. -0.0 and any amount that rounds to nothing give 0.
std::optional<std::int64_t> payable_minor_units(double amount, int decimals);

// "1234.50", "-0.07", "12" (0 decimals): a whole number of minor units in fixed decimals, no
// separators, never "-0.00".
std::string minor_units_text(std::int64_t units, int decimals);
// The same appended to `out`, with no text of its own made.
void append_minor_units(std::string& out, std::int64_t units, int decimals);

// The minor units as the REAL nearest to them in whole units (1234.5 for 123450 with 2
// decimals), for charts and for a difference shown beside an exact value.
double minor_units_value(std::int64_t units, int decimals);

}  // namespace cuopr::refhost
