// Dates as the host's data and case files write them: "YYYY-MM-DD", the year in four digits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/storage_forms.h"

namespace cuopr::refhost {

enum class DateTextResult { valid, malformed, no_such_date };

// Parses "YYYY-MM-DD" into the DATE form.
DateTextResult parse_date_text(std::string_view text, DateBytes& out);

// "YYYY-MM-DD" of a DATE field that holds a valid date with a year of at most 9999.
std::optional<std::string> date_bytes_text(const DateBytes& date);

}  // namespace cuopr::refhost
