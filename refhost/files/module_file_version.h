// The version that a module file carries, read from the file without loading it: on ELF the
// note of owner "CUOPR" and type 1 (module/version_note.cpp), in a Windows DLL the file
// version of its version resource.
#pragma once

#include <string>

namespace cuopr::refhost {

struct ModuleFileVersion {
  std::string version;  // "1.0.0"; empty when the file carries none
  std::string source;   // where it was read: "ELF note CUOPR", "version resource"
  std::string error;    // why the bytes are no file that could be read; empty when they are
};

// From the whole of the file's bytes.
ModuleFileVersion module_file_version(std::string bytes);

}  // namespace cuopr::refhost
