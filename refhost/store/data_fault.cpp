/*
 * Words the messages for faults in the stored data, from a single problem to the whole line.
 */
#include "refhost/store/data_fault.h"

namespace cuopr::refhost {

std::string rows_with_one_key(std::size_t rows) { return std::to_string(rows) + " rows with the same key"; }

// `width` counts the closing NUL and must be at least 1.
std::string longer_than_its_field(std::size_t bytes, std::uint32_t width) {
  return "text of " + std::to_string(bytes) + " bytes is longer than its field (at most " + std::to_string(width - 1) +
         ")";
}

std::string describe(const DataFault& f) {
  return f.table + " (" + f.key + ") " + f.column + " = " + f.value + ": " + f.problem;
}

}  // namespace cuopr::refhost
