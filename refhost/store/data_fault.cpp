#include "refhost/store/data_fault.h"

#include "refhost/shown_text.h"

namespace cuopr::refhost {

std::string sql_quoted(std::string_view text) { return sql_text_shown(text); }

std::string describe(const DataFault& f) {
  return f.table + " (" + f.key + ") " + f.column + " = " + f.value + ": " + f.problem;
}

}  // namespace cuopr::refhost
