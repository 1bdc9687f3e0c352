/*
 * Creates a uniquely named file beside the target and gives it the permissions an ordinary new
 * file would have; the name is filled in only on success.
 */
#include "refhost/files/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "refhost/files/temporary_names.h"

namespace cuopr::refhost {

TemporaryFile create_temporary_beside(const std::string& path) {
  std::string name =
      temporary_prefix(temporary_place(path), TemporaryStage::writing) + std::string(kTemporaryRandomLength, 'X');
  TemporaryFile file;
  file.fd = mkostemp(name.data(), O_CLOEXEC);
  if (file.fd < 0) return file;
  // mkstemp makes the file private.
  const mode_t mask = umask(0);
  // umask can be read only by setting it, so the old value goes straight back.
  umask(mask);
  if (fchmod(file.fd, 0666 & ~mask) != 0) {
    // close and unlink may change errno, which the caller reads.
    const int saved = errno;
    close(file.fd);
    unlink(name.c_str());
    file.fd = -1;
    errno = saved;
    return file;
  }
  file.name = std::move(name);
  return file;
}

}  // namespace cuopr::refhost
