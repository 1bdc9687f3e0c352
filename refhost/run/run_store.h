// The store of a run. The parent opens its store before anything is read and holds
// it until the commit, which goes through it: the commit is thus compared with the data as
// they were before the first read. The run's processes open theirs, read-only, from the same
// address. Every wait for another connection's lock is bounded by the run's lock wait, said
// on standard error while it lasts, and given up at Ctrl-C.
#pragma once

#include <memory>

#include "refhost/run/run_source.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

// Read-write when the run commits.
StoreAddress run_store_address(const RunSource& source);

// Opens the parent's store, says what opening it repaired and, with verify, checks the file.
// Null, after saying why, when the file fails the check. Throws as open_store does.
std::unique_ptr<Store> open_run_store(const RunSource& source);

}  // namespace cuopr::refhost
