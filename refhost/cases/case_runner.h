// Runs one case: places its records in the calling thread's buffers, binds a host session
// whose routines answer from the given source, calls the module through its export and
// gathers what the call did.
#pragma once

#include <functional>

#include "refhost/cases/case_file.h"
#include "refhost/session/host_session.h"
#include "refhost/session/module_loader.h"

namespace cuopr::refhost {

// Sets the session up further before the call: keeps the notes, takes the trace records.
using SessionSetup = std::function<void(HostSession&)>;

// With a setup that keeps the notes, the outcome holds them (in `recorded`).
Outcome run_case_with(const Case& c, HostAnswers& answers, ModuleEntry entry, const SessionSetup& setup = {});

}  // namespace cuopr::refhost
