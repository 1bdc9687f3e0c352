// A new file beside another, under a name of its own ("PATH.tmp-XXXXXX", the name cut where it
// must be: temporary_names.h), for writing a file whole before it is renamed over PATH.
#pragma once

#include <string>

namespace cuopr::refhost {

struct TemporaryFile {
  int fd = -1;  // open for writing, closed on exec
  std::string name;
};

// The file gets the mode that a new file would get. Its fd is -1 (errno says why) when it
// cannot be created.
TemporaryFile create_temporary_beside(const std::string& path);

}  // namespace cuopr::refhost
