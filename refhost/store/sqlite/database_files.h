// The files of an SQLite database as SQLite itself names them: the file that it opens for a
// path (every symbolic link of the path followed, as SQLite follows them) and the journal, WAL
// and shared-memory files that it keeps beside that file, not beside a link to it. Whatever
// looks for a hot journal, a -shm file, the locks on them or a clash with an output looks at
// these names.
#pragma once

#include <string>

#include <sqlite3.h>

namespace cuopr::refhost {

struct DatabaseFiles {
  std::string database;  // the file that SQLite opens
  std::string journal, wal, shm;
  std::string folder;  // the folder of the file, where SQLite makes the others
};

// For a path: asks SQLite how it names the file (a connection opened read-only and closed,
// which reads nothing). A path that SQLite cannot open (no file there yet) names its files
// beside the path as given.
DatabaseFiles database_files(const std::string& path);

// For an open connection's main database.
DatabaseFiles database_files_of(sqlite3* db);

}  // namespace cuopr::refhost
