#include "refhost/files/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace cuopr::refhost {

TemporaryFile create_temporary_beside(const std::string& path) {
  const std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  TemporaryFile file;
  file.fd = mkostemp(name.data(), O_CLOEXEC);
  if (file.fd < 0) return file;
  file.name = name.data();
  // mkstemp makes the file private.
  const int saved = errno;
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(file.fd, 0666 & ~mask);
  errno = saved;
  return file;
}

}  // namespace cuopr::refhost
