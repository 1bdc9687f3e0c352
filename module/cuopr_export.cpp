// The module's one export, CUOPR@F: no arguments, no result. On ELF it is the symbol CUOPR in
// version node F (cuopr.map); the Windows DLL exports the literal name CUOPR@F (cuopr.def).
// Nothing escapes it: a host table the module cannot use, or a failed allocation of the
// working state, ends the call with nothing done.
#include "cuopr/host_api.h"
#include "deduction/deduction_procedure.h"
#include "host/host_routines.h"

#if defined(_WIN32)
#define CUOPR_EXPORT
#else
#define CUOPR_EXPORT __attribute__((visibility("default")))
#endif

extern "C" CUOPR_EXPORT void CUOPR_CALL CUOPR(void) noexcept {
  try {
    const cuopr_host_api* host = cuopr_host_bound();
    if (!cuopr::host_table_usable(host)) return;
    cuopr::run_deduction_procedure(*host);
  } catch (...) {
  }
}
