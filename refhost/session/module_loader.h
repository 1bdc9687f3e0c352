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

// Loads the library (kept loaded for the life of the process). Throws with the loader's
// message when the file cannot be loaded, and says what the library exports instead when its
// export is not CUOPR in version F (a plain, unversioned CUOPR is refused too); such a
// library is unloaded again.
//
// What is loaded is a private copy of the file, read once into a sealed memory file that no
// one can write: the code that runs, in this process and in the workers it forks, stays the
// code that was read, whatever is later written over or into the file at the path. With
// `bytes`, the bytes of that copy are kept there, for the digest and version of what runs.
ModuleEntry load_module(const std::string& path, std::string* bytes = nullptr);

}  // namespace cuopr::refhost
