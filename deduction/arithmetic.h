// Number rules of the calculation, the same on every platform.
// - round_whole: rounding to whole units in decimal arithmetic. The REAL is taken as the
//   decimal number of its 15 significant digits (what a person reads), which is rounded to a
//   whole number, halves away from zero: 0.145 * 100 (14.499999999999998) gives 15.
//   From 1e15 on a REAL has no fraction worth reading and std::round applies; NaN and
//   infinities pass unchanged.
// - to_long: a REAL becomes a LONG by truncation toward zero, clamped to the LONG range; NaN
//   gives 0.
// - LONG sums and differences wrap modulo 2^32, as the host's LONG does.
#pragma once

#include <cstdint>

namespace cuopr {

double round_whole(double x);
// The same rounding, always through the 15 digits' text; round_whole takes it only near halves.
double round_whole_by_digits(double x);
std::int32_t to_long(double x);

inline std::int32_t long_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t long_sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t long_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace cuopr
