// The module's one export, CUOPR@F: no arguments, no result. On ELF it is the symbol CUOPR in
// version node F (cuopr.map); the Windows DLL exports the literal name CUOPR@F (cuopr.def).
// A call that the module cannot make safely is refused before it touches anything: no table
// bound, a second call while one runs (cuoprhost's checks), a table that can no longer be
// used, a record buffer missing or too short, no memory for the working state. The refusal
// is kept for the thread in cuoprhost and told to the table's `refused` entry.
#include "cuopr/host_api.h"
#include "deduction/deduction_procedure.h"
#include "host/call_check.h"

#if defined(_WIN32)
#define CUOPR_EXPORT
#else
#define CUOPR_EXPORT __attribute__((visibility("default")))
#endif

extern "C" CUOPR_EXPORT void CUOPR_CALL CUOPR(void) noexcept {
  const cuopr_host_api* host = cuopr_host_call_begin();
  if (host == nullptr) return;
  cuopr::CallRecords records;
  std::int32_t refusal = cuopr::check_call(*host, records);
  if (refusal == CUOPR_REFUSAL_NONE) {
    try {
      if (!cuopr::run_deduction_procedure(*host, records)) refusal = CUOPR_REFUSED_NO_MEMORY;
    } catch (...) {
      // Only a text of the stop prompt's message can fail to be allocated, after the call
      // has begun: it ends there, as a call that ran.
    }
  }
  if (refusal != CUOPR_REFUSAL_NONE)
    cuopr_host_call_refused(host, refusal);
  else
    cuopr_host_call_end();
}
