// Runs one case: places its records in the calling thread's buffers, binds a host session
// whose routines answer from the case, calls the module through its export and gathers what
// the call did.
#pragma once

#include "refhost/case_file.h"
#include "refhost/host_session.h"
#include "refhost/module_loader.h"

namespace cuopr::refhost {

// With the routines answering from an in-memory SQLite database loaded with the case.
Outcome run_case(const Case& c, ModuleEntry entry);

// With the routines answering from any source.
Outcome run_case_with(const Case& c, HostAnswers& answers, ModuleEntry entry);

// The rows of queue entries: concept code (a NUL text at 0) and amount (a REAL at 13).
OutcomeRow row_of_entry(const Bytes& entry);

}  // namespace cuopr::refhost
