// cuopr-host --version [--module PATH]: the version of cuopr-host, the host table version that
// it speaks, and the module file's version as the file carries it (read, not loaded).
#include <iostream>

#include "refhost/commands/commands.h"
#include "refhost/commands/input_text.h"
#include "refhost/files/module_file_version.h"
#include "refhost/session/module_loader.h"
#include "refhost/text/shown_text.h"

#ifndef CUOPR_VERSION
#error "CUOPR_VERSION must be defined by the build"
#endif

namespace cuopr::refhost {

int run_version_command(const std::vector<std::string>& args) {
  if (!(args.empty() || (args.size() == 2 && args[0] == "--module"))) {
    std::cerr << "cuopr-host: --version takes at most --module PATH\nRun with --help for more information.\n";
    return kExitUsage;
  }
  const std::string path = args.empty() ? default_module_path() : args[1];
  std::cout << "cuopr-host " << CUOPR_VERSION << "\nhost table version " << CUOPR_HOST_API_VERSION << '\n';
  std::cout.flush();
  ModuleFileVersion read;
  try {
    read = module_file_version(read_input_file(path));
  } catch (const std::exception& e) {
    read.error = e.what();
  }
  if (read.version.empty()) {
    std::cerr << "cuopr-host: the module " << shown_message(path) << ": "
              << (read.error.empty() ? "the file carries no version (no CUOPR note, no version resource)" : read.error)
              << '\n';
    return kExitModule;
  }
  std::cout << "module " << shown_message(path) << ": " << shown_message(read.version) << " (" << read.source << ")\n";
  std::cout.flush();
  return std::cout ? kExitOk : kExitFailed;
}

}  // namespace cuopr::refhost
