#if !defined(_WIN32)
#define _GNU_SOURCE /* dlvsym */
#endif
#include "module_file.h"

#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>

cuopr_entry load_module(const char* path, char* error, size_t error_size) {
  HMODULE module = LoadLibraryA(path);
  if (module == NULL) {
    snprintf(error, error_size, "cannot load %s (error %lu)", path, (unsigned long)GetLastError());
    return NULL;
  }
  FARPROC entry = GetProcAddress(module, "CUOPR@F");
  if (entry == NULL) snprintf(error, error_size, "%s has no export CUOPR@F", path);
  cuopr_entry call = NULL;
  memcpy(&call, &entry, sizeof call); /* a function pointer of another type, as Windows gives it */
  return call;
}

#else
#include <dlfcn.h>

cuopr_entry load_module(const char* path, char* error, size_t error_size) {
  /* libcuoprhost.so, which this program links, is loaded already: the module imports that copy. */
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module == NULL) {
    snprintf(error, error_size, "cannot load the module: %s", dlerror());
    return NULL;
  }
  void* entry = dlvsym(module, "CUOPR", "F");
  if (entry == NULL) snprintf(error, error_size, "%s has no export CUOPR@F (symbol CUOPR, version F)", path);
  cuopr_entry call = NULL;
  memcpy(&call, &entry, sizeof call); /* ISO C has no cast from an object pointer to a function pointer */
  return call;
}
#endif
