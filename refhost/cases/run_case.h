// Runs one case with the routines answering from an in-memory SQLite database of the host's
// schema, loaded with the case.
#pragma once

#include "refhost/cases/case_file.h"
#include "refhost/cases/case_runner.h"
#include "refhost/session/module_loader.h"

namespace cuopr::refhost {

Outcome run_case(const Case& c, ModuleEntry entry, const SessionSetup& setup = {});

}  // namespace cuopr::refhost
