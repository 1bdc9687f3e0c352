// Database files of the tests beside other processes: copies, and the whole content of a
// database as text, to compare a file before and after.
#pragma once

#include <filesystem>
#include <string>

#include "../liquidation/host_command.h"

namespace cuopr::refhost::testing {

// Copies the file alone; whatever journal, WAL or -shm was beside the copy goes.
inline void copy_database(const std::string& from, const std::string& to) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(to + suffix);
  std::filesystem::copy_file(from, to);
}

// Every row of every table, in a fixed order, and the names of the tables.
inline std::string database_state(const std::string& db) {
  std::string state = query_text(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  for (const char* table :
       {"RESULTS", "MSP", "BALANCES", "LIB", "HSL", "VARIABLES", "SYSTEM_VARIABLES", "CMP", "CPR", "TNM"})
    state +=
        std::string("-- ") + table + "\n" + query_text(db, std::string("SELECT * FROM ") + table + " ORDER BY rowid");
  return state;
}

inline bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace cuopr::refhost::testing
