// What a database file needs before a store can read it, and what to tell the operator when it
// cannot be had. A process killed inside its commit leaves the commit's journal (FILE-journal,
// "hot"), which holds the pages as they were before: the next connection that may write rolls
// it back at its first read, and until then no read-only connection can read the file. A
// database in WAL mode needs its FILE-shm, which SQLite makes beside the file when it is not
// there.
#pragma once

#include <string>
#include <vector>

#include "refhost/store/sqlite/database.h"

namespace cuopr::refhost {

// Rolls back the commit that a hot journal beside the file holds, through a connection that
// may write, also for a store that is opened read-only; what was done, for the operator, or
// nothing when there was no such journal. Throws std::runtime_error, saying what to do, when
// it cannot be rolled back (no write access to the file or its folder).
std::vector<std::string> roll_back_cut_off_commit(const std::string& path, const LockWait& wait);

// After the first read of a store failed (with SQLite's result code): throws the failure
// explained when its cause is the folder, a database in WAL mode whose FILE-shm cannot be
// made there; returns when that is not the cause.
void explain_unreadable(const std::string& path, int code, const std::exception& failure);

}  // namespace cuopr::refhost
