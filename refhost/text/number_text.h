// A REAL as text, for every output of the host: a whole number below 2^53 in magnitude as its
// digits (100000, never 1e+05), any other the shortest text that reads back to the same double
// (0.1, 1e+300: past 2^53 the digits of a whole number say more than the double holds); what is
// no finite number is spelled as the output in hand spells it. The one writer of a number; the
// spellings below are the only ones.
#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace cuopr::refhost {

struct NonFiniteSpelling {
  std::string_view nan;
  std::string_view inf;
  std::string_view minus_inf;
};

// The rows, the case format, explanations, the report: and as JSON strings ("inf") wherever a
// JSON document holds a value that is no finite number.
inline constexpr NonFiniteSpelling kRowSpelling{"nan", "inf", "-inf"};
// Messages, which name a value as SQL and C do.
inline constexpr NonFiniteSpelling kMessageSpelling{"NaN", "Inf", "-Inf"};
// PostgreSQL's text form of a double precision value.
inline constexpr NonFiniteSpelling kPostgresSpelling{"NaN", "Infinity", "-Infinity"};

inline void append_number(std::string& out, double value, const NonFiniteSpelling& spelling) {
  if (std::isnan(value)) {
    out += spelling.nan;
  } else if (std::isinf(value)) {
    out += value > 0 ? spelling.inf : spelling.minus_inf;
  } else {
    // Every whole number below 2^53 is exactly a double, and its digits read back to it.
    constexpr double kExactWholes = 9007199254740992.0;
    const bool whole_digits = std::fabs(value) < kExactWholes && value == std::trunc(value);
    char buffer[32];
    const auto [end, ec] = whole_digits ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                        : std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, ec == std::errc{} ? end : buffer);
  }
}

inline std::string number_text(double value, const NonFiniteSpelling& spelling) {
  std::string out;
  append_number(out, value, spelling);
  return out;
}

// A number in a JSON document written by hand: a JSON number, or a JSON string of the row
// spelling where it is no finite number ("inf"), so that every parser reads it.
inline void append_json_number(std::string& out, double value) {
  if (std::isfinite(value)) {
    append_number(out, value, kRowSpelling);
  } else {
    out += '"';
    append_number(out, value, kRowSpelling);
    out += '"';
  }
}

}  // namespace cuopr::refhost
