/*
 * Builds a database's file names by appending suffixes to its path, then takes SQLite's own
 * journal and WAL names where a connection opens.
 */
#include "refhost/store/sqlite/database_files.h"

#include <filesystem>

namespace cuopr::refhost {
namespace {

DatabaseFiles beside(const std::string& database) {
  const std::filesystem::path parent = std::filesystem::path(database).parent_path();
  return {database, database + "-journal", database + "-wal", database + "-shm",
          parent.empty() ? std::string(".") : parent.string()};
}

}  // namespace

DatabaseFiles database_files_of(sqlite3* db) {
  const char* name = sqlite3_db_filename(db, "main");
  // An in-memory or temporary database has no file name: the names are then bare suffixes and the
  // folder ".".
  if (name == nullptr || *name == '\0') return beside("");
  DatabaseFiles files = beside(name);
  files.journal = sqlite3_filename_journal(name);
  files.wal = sqlite3_filename_wal(name);
  return files;
}

DatabaseFiles database_files(const std::string& path) {
  sqlite3* db = nullptr;
  DatabaseFiles files = beside(path);
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK)
    files = database_files_of(db);
  // A failed open can still hand back a connection to release; closing null does nothing.
  sqlite3_close(db);
  return files;
}

}  // namespace cuopr::refhost
