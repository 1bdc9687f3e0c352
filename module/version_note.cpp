// The module's version, carried by its file as an ELF note (owner "CUOPR", type 1, the version
// as a NUL-terminated text), so that it is read from the file without loading the module:
// `readelf -n libcuopr.so`, `cuopr-host --version`. The Windows DLL carries its version
// resource instead.
#include <cstdint>

#ifndef CUOPR_VERSION
#error "CUOPR_VERSION must be defined by the build"
#endif

namespace {

constexpr std::uint32_t kVersionNoteType = 1;

struct VersionNote {
  std::uint32_t name_size;
  std::uint32_t description_size;
  std::uint32_t type;
  char name[8];  // "CUOPR" and its NUL, to a multiple of 4
  char description[(sizeof CUOPR_VERSION + 3) / 4 * 4];
};

// In a section whose name begins with .note, which the linker makes a note of the file.
[[gnu::section(".note.cuopr.version"), gnu::used, gnu::aligned(4)]] const VersionNote kVersionNote = {
    sizeof "CUOPR", sizeof CUOPR_VERSION, kVersionNoteType, "CUOPR", CUOPR_VERSION};

}  // namespace
