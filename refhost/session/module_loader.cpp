#include "refhost/session/module_loader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "cuopr/host_api.h"
#include "refhost/text/shown_text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

namespace cuopr::refhost {

#if defined(_WIN32)

std::string default_module_path() {
  HMODULE hostlib = nullptr;
  // Looks up the library by an address inside it; the reference count stays as it was, so there is
  // no handle to release.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(reinterpret_cast<void*>(&cuopr_host_bind)), &hostlib);
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(hostlib, path, MAX_PATH);
  std::string file(path, n);
  // Keeping the separator turns "C:\app\host.dll" into "C:\app\" before the module's name is
  // added.
  const auto slash = file.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + "cuopr.dll";
}

// Windows keeps a loaded library's file from being written, so the file itself is loaded.
ModuleEntry load_module(const std::string& path, std::string* bytes) {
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
  if (bytes != nullptr) {
    std::ifstream in(path, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + shown_message(path));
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
  // The dynamic section is an array that ends at DT_NULL; a DT_VERDEF entry is there when the
  // library defines versions.
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d)
    if (d->d_tag == DT_VERDEF) return true;
  return false;
}

// The file's bytes, read through once.
std::string file_bytes(const std::string& path) {
  // Not held up by a pipe that nobody writes: it is refused below.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    throw std::runtime_error("cannot load the module: cannot open " + shown_message(path) + ": " +
                             std::strerror(errno));
  // A device or a pipe would be read without end, or be no library anyway.
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    throw std::runtime_error("cannot load the module: " + shown_message(path) + " is no regular file");
  }
  std::string bytes;
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      throw std::runtime_error("cannot load the module: cannot read " + shown_message(path) + ": " +
                               std::strerror(error));
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return bytes;
}

// A memory file holding the bytes, sealed so that nothing can write, grow or shrink it again.
// Its descriptor stays open for the life of the process: the loader knows a library by its
// name, /proc/self/fd/N, which must not come to name another file.
int sealed_copy(const std::string& path, const std::string& bytes) {
  auto failure = [&](const char* what) {
    return std::runtime_error(std::string("cannot load the module: cannot ") + what + " a private copy of " +
                              shown_message(path) + ": " + std::strerror(errno));
  };
  unsigned flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
#if defined(MFD_EXEC)
  // Where memory files are made not executable by default, this one must be.
  int fd = memfd_create("cuopr-module", flags | MFD_EXEC);
  if (fd < 0 && errno == EINVAL) fd = memfd_create("cuopr-module", flags);
#else
  int fd = memfd_create("cuopr-module", flags);
#endif
  if (fd < 0) throw failure("make");
  std::string_view rest(bytes);
  while (!rest.empty()) {
    const ssize_t n = write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const auto error = failure("write");
      close(fd);
      throw error;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    const auto error = failure("seal");
    close(fd);
    throw error;
  }
  return fd;
}

// The loader's message, with the copy's name given as the file's.
std::string loader_message(const std::string& copy_name, const std::string& path) {
  std::string message = dlerror();
  for (std::size_t at = 0; (at = message.find(copy_name, at)) != std::string::npos; at += path.size())
    message.replace(at, copy_name.size(), path);
  return message;
}

}  // namespace

ModuleEntry load_module(const std::string& path, std::string* bytes) {
  std::string read = file_bytes(path);
  const int copy = sealed_copy(path, read);
  const std::string copy_name = "/proc/self/fd/" + std::to_string(copy);
  void* handle = dlopen(copy_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr)
    throw std::runtime_error(std::string("cannot load the module: ") + loader_message(copy_name, shown_message(path)));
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
  if (bytes != nullptr) *bytes = std::move(read);
  return reinterpret_cast<ModuleEntry>(entry);
}

#endif

}  // namespace cuopr::refhost
