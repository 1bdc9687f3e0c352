#include "refhost/run/run_module.h"

#include <utility>

#include "refhost/files/module_file_version.h"

namespace cuopr::refhost {

RunModule load_run_module(const std::string& path) {
  const std::string module_path = path.empty() ? default_module_path() : path;
  RunModule module;
  module.entry = load_module(module_path);
  std::string bytes;
  module.file = digest_of_file(module_path, &bytes);
  module.version = module_file_version(std::move(bytes)).version;
  return module;
}

}  // namespace cuopr::refhost
