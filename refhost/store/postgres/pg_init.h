// Creates the host's schema in a PostgreSQL database, where its search path puts new tables,
// in one transaction. A database that holds the whole schema already is left as it is; one
// that holds part of it, or tables of the schema's names in another form, is never touched.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cuopr::refhost {

struct PgInit {
  enum class Outcome { created, already_there, refused } outcome = Outcome::refused;
  std::string message;             // what was done, or why nothing was
  std::vector<std::string> notes;  // what the operator should know of the database's settings
};

// Throws std::runtime_error when the server cannot be reached or the schema not created.
// `settings`: the rows of HOST_SETTINGS (NOMBRE, VALOR) to write with the schema.
PgInit pg_init_schema(const std::string& uri, const std::vector<std::pair<std::string, std::string>>& settings);

}  // namespace cuopr::refhost
