// The host's schema created in an empty database, on either engine: a new SQLite file, or the
// schema's tables in a PostgreSQL database. A file or database that holds anything else of the
// schema's names is never touched.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cuopr::refhost {

struct StoreInit {
  bool refused = false;            // nothing was done, and `message` says why
  std::string message;             // what was done, or why nothing was
  std::vector<std::string> notes;  // what the operator should know of the database's settings
};

// The rows of HOST_SETTINGS that a new database starts with (name, value).
using SettingsRows = std::vector<std::pair<std::string, std::string>>;

// Throws std::runtime_error when the database cannot be reached or the schema not created.
StoreInit init_store(const std::string& location, const SettingsRows& settings = {});

}  // namespace cuopr::refhost
