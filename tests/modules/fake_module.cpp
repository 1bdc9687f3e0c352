// Stand-ins for the module, for the tests of what cuopr-host loads and how it lives through a
// module that fails. Each build exports its entry under some name and version (or none) and
// does one thing in a call: nothing (no rows), abort or refuse the call at the loans of
// employee E02, or hang.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "cuopr/host_api.h"
#include "host/host_records.h"

#ifndef FAKE_ENTRY
#define FAKE_ENTRY CUOPR
#endif

namespace {

[[maybe_unused]] bool employee_is(const char* code) {
  const cuopr_host_api* host = cuopr_host_bound();
  if (host == nullptr) return false;
  std::uint32_t size = 0;
  const std::uint8_t* msp = host->record(host->context, CUOPR_RECORD_MSP, &size);
  const std::size_t n = std::strlen(code) + 1;  // with its NUL
  return msp != nullptr && size >= cuopr::msp::EMPLEADO.offset + n &&
         std::memcmp(msp + cuopr::msp::EMPLEADO.offset, code, n) == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void FAKE_ENTRY(void) {
#if defined(FAKE_ABORTS_AT_E02)
  if (employee_is("E02")) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    std::abort();
  }
#elif defined(FAKE_REFUSES_AT_E02)
  // As the module refuses a call it cannot make safely: begun, refused, nothing touched.
  if (employee_is("E02")) {
    if (const cuopr_host_api* host = cuopr_host_call_begin(); host != nullptr)
      cuopr_host_call_refused(host, CUOPR_REFUSED_SHORT_RECORD + CUOPR_RECORD_MSP);
  }
#elif defined(FAKE_HANGS)
  for (;;) pause();
#endif
}
