/* Whether another copy of this library is loaded in the process. Each copy holds a bound table
 * of its own: a host that binds through one copy while the module imports the other has a
 * module that finds nothing bound, and a refusal that the host cannot read. A copy is any
 * loaded module that exports cuopr_host_bind at another address than this one's. */
#if !defined(_WIN32)
#define _GNU_SOURCE /* dl_iterate_phdr */
#endif

#include "hostlib/other_copies.h"

#define CUOPR_HOSTLIB_BUILD
#include "cuopr/host_api.h"

#if defined(_WIN32)

#include <windows.h>
/* windows.h first */
#include <tlhelp32.h>

int cuopr_other_copy_loaded(void) {
  const FARPROC mine = (FARPROC)cuopr_host_bind;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0; /* nothing to go by: the copy is not refused */
  MODULEENTRY32 module;
  module.dwSize = sizeof module;
  int found = 0;
  for (BOOL more = Module32First(snapshot, &module); more && !found; more = Module32Next(snapshot, &module)) {
    const FARPROC bind = GetProcAddress(module.hModule, "cuopr_host_bind");
    found = bind != NULL && bind != mine;
  }
  CloseHandle(snapshot);
  return found;
}

#else

#include <dlfcn.h>
#include <link.h>
#include <stddef.h>

static int is_another_copy(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  /* The main program is "" here; dlopen(NULL) gives its symbols. */
  const char* name = info->dlpi_name != NULL && info->dlpi_name[0] != '\0' ? info->dlpi_name : NULL;
  void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == NULL) return 0; /* the vDSO and the like */
  void* bind = dlsym(handle, "cuopr_host_bind");
  dlclose(handle);
  return bind != NULL && bind != data;
}

int cuopr_other_copy_loaded(void) {
  union {
    int32_t(CUOPR_CALL* function)(const cuopr_host_api*);
    void* address;
  } mine = {cuopr_host_bind};
  return dl_iterate_phdr(is_another_copy, mine.address);
}

#endif
