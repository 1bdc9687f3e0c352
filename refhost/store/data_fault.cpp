#include "refhost/store/data_fault.h"

namespace cuopr::refhost {

std::string rows_with_one_key(std::size_t rows) { return std::to_string(rows) + " rows with the same key"; }

std::string describe(const DataFault& f) {
  return f.table + " (" + f.key + ") " + f.column + " = " + f.value + ": " + f.problem;
}

}  // namespace cuopr::refhost
