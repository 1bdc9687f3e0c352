// A number as messages name a value: the shortest text that reads back to the same double,
// and "Inf", "-Inf", "NaN" where it is no finite number.
#pragma once

#include <string>

#include "refhost/text/number_text.h"

namespace cuopr::refhost {

inline std::string number_literal(double value) { return number_text(value, kMessageSpelling); }

}  // namespace cuopr::refhost
