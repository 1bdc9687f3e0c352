// Amounts as the report shows them: two decimals with thousands separators ("1,234,567.89"),
// rounded as the module rounds to whole units (the decimal value of the REAL to 15
// significant digits, halves away from zero), and the exact value, the shortest text that
// reads back to the same REAL, as the rows are written.
#pragma once

#include <cstdint>
#include <string>

namespace cuopr::refhost {

std::string amount_shown(double amount);
std::string amount_exact(double amount);
// A whole number of minor units in fixed decimals with thousands separators: "1,234,567.89".
std::string minor_units_shown(std::int64_t units, int decimals);
// A count with thousands separators: "1,000,000".
std::string count_shown(unsigned long long count);

}  // namespace cuopr::refhost
