#include "refhost/outputs/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace cuopr::refhost {
namespace {

// Opens /dev/null where fd is closed; true when it was. `held` turns false when it stays closed.
bool hold(int fd, bool& held) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null == fd) {
    // Without close-on-exec, as the descriptor it stands for would be.
    held = held && fcntl(fd, F_SETFD, 0) == 0;
  } else {
    held = held && null >= 0 && dup2(null, fd) == fd;
    if (null >= 0) close(null);
  }
  return true;
}

}  // namespace

ClosedStreams hold_standard_streams() {
  ClosedStreams closed;
  hold(STDIN_FILENO, closed.held);
  closed.output = hold(STDOUT_FILENO, closed.held);
  closed.error = hold(STDERR_FILENO, closed.held);
  return closed;
}

}  // namespace cuopr::refhost
