#include "refhost/run/run_module.h"

#include <utility>

#include "refhost/files/module_file_version.h"

namespace cuopr::refhost {

RunModule load_run_module(const std::string& path) {
  const std::string module_path = path.empty() ? default_module_path() : path;
  RunModule module;
  // The digest and version of the very bytes that were loaded, not of what the path holds by now.
  std::string bytes;
  module.entry = load_module(module_path, &bytes);
  module.file = digest_of_bytes(module_path, bytes);
  module.version = module_file_version(std::move(bytes)).version;
  return module;
}

}  // namespace cuopr::refhost
