// The module that a run calls, loaded, with the digest of its file and the version that the
// file carries, which the run's record and its report keep to say which module gave the rows.
#pragma once

#include <string>

#include "refhost/files/file_digest.h"
#include "refhost/session/module_loader.h"

namespace cuopr::refhost {

struct RunModule {
  ModuleEntry entry = nullptr;
  FileDigest file;
  std::string version;  // as the file carries it; empty when it carries none
};

// The module at the path (empty: the default, beside libcuoprhost.so), loaded from a private
// copy of the file that the workers forked from this process run too. Throws
// std::runtime_error with the loader's message when it cannot be loaded or read.
RunModule load_run_module(const std::string& path);

}  // namespace cuopr::refhost
