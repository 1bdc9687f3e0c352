#include "refhost/session/module_loader.h"

#include <stdexcept>

#include "cuopr/host_api.h"
#include "refhost/text/shown_text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

namespace cuopr::refhost {

#if defined(_WIN32)

std::string default_module_path() {
  HMODULE hostlib = nullptr;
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
    throw std::runtime_error("cannot load " + shown_message(path) + " (error " + std::to_string(GetLastError()) + ")");
  FARPROC entry = GetProcAddress(module, "CUOPR@F");
  if (entry == nullptr) {
    const bool plain = GetProcAddress(module, "CUOPR") != nullptr;
    FreeLibrary(module);
    throw std::runtime_error(shown_message(path) + (plain ? " exports CUOPR, not CUOPR@F" : " has no export CUOPR@F") +
                             ": not the CUOPR module");
  }
  return reinterpret_cast<ModuleEntry>(reinterpret_cast<void*>(entry));
}

#else

std::string default_module_path() {
  Dl_info hostlib{};
  const std::string file = dladdr(reinterpret_cast<void*>(&cuopr_host_bind), &hostlib) != 0 && hostlib.dli_fname
                               ? hostlib.dli_fname
                               : std::string();
  const auto slash = file.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string(".") : file.substr(0, slash);
  // The loader names it by the RUNPATH it came through ("bin/../lib"): the folder itself is said.
  if (char* real = realpath(folder.c_str(), nullptr)) {
    folder = real;
    std::free(real);
  }
  return folder + "/libcuopr.so";
}

namespace {

// Whether the library defines symbol versions at all. A library without any has its plain
// CUOPR handed out by dlvsym for whatever version is asked for.
bool defines_versions(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_ld == nullptr) return false;
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d)
    if (d->d_tag == DT_VERDEF) return true;
  return false;
}

}  // namespace

ModuleEntry load_module(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw std::runtime_error(std::string("cannot load the module: ") + dlerror());
  // On ELF the export CUOPR@F is the symbol CUOPR of version node F.
  void* entry = dlvsym(handle, "CUOPR", "F");
  const bool versioned = defines_versions(handle);
  std::string refusal;
  if (entry == nullptr || !versioned) {
    if (entry == nullptr && dlsym(handle, "CUOPR") == nullptr)
      refusal = " has no export CUOPR@F (symbol CUOPR, version F)";
    else if (!versioned)
      refusal = " exports CUOPR without a version, not CUOPR@F (symbol CUOPR, version F)";
    else
      refusal = " exports CUOPR in another version than F, not CUOPR@F";
  }
  if (!refusal.empty()) {
    dlclose(handle);
    throw std::runtime_error(shown_message(path) + refusal + ": not the CUOPR module");
  }
  return reinterpret_cast<ModuleEntry>(entry);
}

#endif

}  // namespace cuopr::refhost
