// Runs N calls of the module on one path, for counting instructions with callgrind:
//   module_call_count PATH N
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/memory_host.h"

extern "C" void CUOPR(void) noexcept;

int main(int argc, char** argv) {
  using cuopr::bench::Path;
  static const struct {
    const char* name;
    Path path;
  } kPaths[] = {{"class_a_normal", Path::class_a_normal},
                {"class_v_elapsed", Path::class_v_elapsed},
                {"class_p", Path::class_p},
                {"additional_charge", Path::additional_charge},
                {"trace_on", Path::trace_on},
                {"movements_20", Path::movements_20},
                {"class_a_notes", Path::class_a_notes}};
  if (argc != 3) {
    std::fprintf(stderr, "usage: module_call_count PATH CALLS\n");
    return 2;
  }
  for (const auto& p : kPaths) {
    if (std::strcmp(argv[1], p.name) != 0) continue;
    cuopr::bench::MemoryHost host(p.path);
    // Status 1 means the module refused the table; a wrong command line or unknown path gives 2.
    if (cuopr_host_bind(&host.table) != CUOPR_BIND_OK) return 1;
    // Text that does not start with a number gives 0, and the loop then makes no call. Setup is
    // part of the instruction count too, so subtracting two runs with different CALLS leaves the
    // cost of the calls alone.
    const long calls = std::atol(argv[2]);
    for (long i = 0; i < calls; ++i) {
      host.reset();
      CUOPR();
    }
    // reset() restores only MSP, so rows and notes are totals over all the calls, not figures for
    // one.
    std::printf("%s: %ld calls, %llu rows, %llu notes\n", p.name, calls, static_cast<unsigned long long>(host.rows),
                static_cast<unsigned long long>(host.notes));
    return 0;
  }
  std::fprintf(stderr, "unknown path %s\n", argv[1]);
  return 2;
}
