#include "refhost/store/data_fault.h"

namespace cuopr::refhost {

std::string describe(const DataFault& f) {
  return f.table + " (" + f.key + ") " + f.column + " = " + f.value + ": " + f.problem;
}

}  // namespace cuopr::refhost
