// Who holds the locks that keep a connection waiting: the locks of other processes on the
// database file and its -shm file, as the system lists them (/proc/locks), named by what SQLite
// takes each for. No file is opened: closing a descriptor of the database file would drop the
// locks of this process's own connections.
#pragma once

#include <string>

#include "refhost/store/sqlite/database_files.h"

namespace cuopr::refhost {

// "process 1234 (a read transaction)", "process 1234 (a write transaction), process 77 (a read
// transaction)"; empty when no other process holds a lock on the files (or the system does
// not say).
std::string lock_holders(const DatabaseFiles& files);

}  // namespace cuopr::refhost
