// The cost of one call of the module, for each path that matters, with a host that answers
// from memory at no cost: the figure is the module's own.
#include <benchmark/benchmark.h>

#include "bench/memory_host.h"

extern "C" void CUOPR(void) noexcept;

namespace cuopr::bench {
namespace {

void one_call(benchmark::State& state, Path path) {
  MemoryHost host(path);
  if (cuopr_host_bind(&host.table) != CUOPR_BIND_OK) {
    state.SkipWithError("host table refused");
    return;
  }
  for (auto _ : state) {
    host.reset();
    CUOPR();
  }
  state.counters["rows/call"] = benchmark::Counter(static_cast<double>(host.rows), benchmark::Counter::kAvgIterations);
  cuopr_host_bind(nullptr);
}

BENCHMARK_CAPTURE(one_call, class_a_normal, Path::class_a_normal);
BENCHMARK_CAPTURE(one_call, class_v_elapsed, Path::class_v_elapsed);
BENCHMARK_CAPTURE(one_call, class_p, Path::class_p);
BENCHMARK_CAPTURE(one_call, additional_charge, Path::additional_charge);
BENCHMARK_CAPTURE(one_call, trace_on, Path::trace_on);
BENCHMARK_CAPTURE(one_call, movements_20, Path::movements_20);
BENCHMARK_CAPTURE(one_call, class_a_notes, Path::class_a_notes);

}  // namespace
}  // namespace cuopr::bench

BENCHMARK_MAIN();
