/*
 * Loads the module from the given path, or the default one when it is empty, and digests the same
 * file.
 */
#include "refhost/liquidation/run/run_module.h"

namespace cuopr::refhost {

RunModule load_run_module(const std::string& path) {
  const std::string module_path = path.empty() ? default_module_path() : path;
  RunModule module;
  module.entry = load_module(module_path);
  module.file = digest_of_file(module_path);
  return module;
}

}  // namespace cuopr::refhost
