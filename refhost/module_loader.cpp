/*
 * Finds and loads the module, with one pair of functions for Windows and one for systems with
 * dlopen. default_module_path() asks the loader which file holds cuopr_host_bind and puts the
 * module's name into that file's folder; load_module() loads a path and returns the export as a
 * function pointer. The handle is never released, which keeps that pointer valid.
 */
#include "refhost/module_loader.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace cuopr::refhost {

#if defined(_WIN32)

std::string default_module_path() {
  HMODULE hostlib = nullptr;
  // FROM_ADDRESS makes the second argument an address inside the wanted library instead of a name;
  // UNCHANGED_REFCOUNT takes no reference, so there is none to give back.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(reinterpret_cast<void*>(&cuopr_host_bind)), &hostlib);
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(hostlib, path, MAX_PATH);
  std::string file(path, n);
  const auto slash = file.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + "cuopr.dll";
}

ModuleEntry load_module(const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr)
    throw std::runtime_error("cannot load " + path + " (error " + std::to_string(GetLastError()) + ")");
  FARPROC entry = GetProcAddress(module, "CUOPR@F");
  if (entry == nullptr) throw std::runtime_error(path + " has no export CUOPR@F");
  return reinterpret_cast<ModuleEntry>(reinterpret_cast<void*>(entry));
}

#else

std::string default_module_path() {
  Dl_info hostlib{};
  const std::string file = dladdr(reinterpret_cast<void*>(&cuopr_host_bind), &hostlib) != 0 && hostlib.dli_fname
                               ? hostlib.dli_fname
                               : std::string();
  const auto slash = file.find_last_of('/');
  // "/opt/lib/x.so" gives "/opt/lib/libcuopr.so". Without a slash "./" is put in front, because
  // dlopen looks up a bare name in its search path and not in the current folder.
  return (slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1)) + "libcuopr.so";
}

ModuleEntry load_module(const std::string& path) {
  // RTLD_NOW makes a symbol that cannot be resolved fail here, with a message, and not in the
  // middle of a run.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw std::runtime_error(std::string("cannot load the module: ") + dlerror());
  // On ELF the export CUOPR@F is the symbol CUOPR of version node F.
  void* entry = dlvsym(handle, "CUOPR", "F");
  if (entry == nullptr) throw std::runtime_error(path + " has no export CUOPR@F (symbol CUOPR, version F)");
  return reinterpret_cast<ModuleEntry>(entry);
}

#endif

}  // namespace cuopr::refhost
