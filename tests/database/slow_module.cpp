// A module for the tests of what happens in the middle of a run: the real module, each call
// made 2 ms slower, so that a run of a few hundred loans lasts long enough for another process
// to act while it is under way. Exports CUOPR in version F, as the real module does.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Entry = void (*)();

Entry real_module() {
  void* handle = dlopen(CUOPR_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  void* entry = handle ? dlvsym(handle, "CUOPR", "F") : nullptr;
  if (entry == nullptr) {
    std::fprintf(stderr, "slow module: cannot load %s\n", CUOPR_MODULE_PATH);
    std::abort();
  }
  return reinterpret_cast<Entry>(entry);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void CUOPR(void) {
  static const Entry real = real_module();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  real();
}
