// How trace lines show values, the same on every platform and in every locale: a REAL as
// "%.15g" would print it in the C locale (every NaN as "nan"), a LONG in plain decimal, a
// date with the picture "d6." (DD.MM.YYYY, empty for no date).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace cuopr {

// Room for the longest text of any value: "-1.79769313486232e+308" and the like.
using ValueText = std::array<char, 32>;

std::string_view real_text(double value, ValueText& buffer);
std::string_view long_text(std::int32_t value, ValueText& buffer);
std::string_view date_text(std::int64_t day_number, ValueText& buffer);

}  // namespace cuopr
