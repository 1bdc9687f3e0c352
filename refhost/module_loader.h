// Loads the module's shared library and finds its one export, CUOPR@F.
#pragma once

#include <string>

#include "cuopr/host_api.h"

namespace cuopr::refhost {

using ModuleEntry = void(CUOPR_CALL*)(void);

// The module file beside the host-side library that this program uses, libcuopr.so
// (cuopr.dll on Windows): the program's own folder in a build, the library folder of an
// installed prefix; either way the module imports that same copy of the library.
std::string default_module_path();

// Loads the library (kept loaded for the life of the process); throws with the loader's
// message when the file or its export is missing.
ModuleEntry load_module(const std::string& path);

}  // namespace cuopr::refhost
