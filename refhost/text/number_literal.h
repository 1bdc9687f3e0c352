// A number as messages name a value: the shortest text that reads back to the same double,
// and "Inf", "-Inf", "NaN" where it is no finite number.
#pragma once

#include <charconv>
#include <cmath>
#include <string>

namespace cuopr::refhost {

inline std::string number_literal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc{} ? end : buffer);
}

}  // namespace cuopr::refhost
