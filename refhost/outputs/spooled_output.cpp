/*
 * Holds an output in a nameless temporary file and copies it to a descriptor at the end, so the
 * destination gets nothing from a run that fails earlier. write_out() fills the file and counts
 * its bytes; put_in_place() copies that many.
 */
#include "refhost/outputs/spooled_output.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "refhost/terminal/interrupt.h"

namespace cuopr::refhost {
namespace {

constexpr std::size_t kCopyBytes = 1 << 20;

// An empty TMPDIR counts as unset.
std::string spool_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A file that has no name from the start; where O_TMPFILE is not known, one that loses its
// name at once.
int nameless_file(const std::string& folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These errors mean that O_TMPFILE is not supported; others, such as a full disk, go back to the
  // caller in errno.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string pattern = folder + "/cuopr-host-XXXXXX";
  // mkostemp writes the chosen name into its argument, hence a writable copy with its own ending
  // zero.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int named = mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) unlink(name.data());
  return named;
}

// Standard output that is a pipe whose reader has gone: an error to report, not a signal.
class BrokenPipeIsAnError {
public:
  // The signal's handling belongs to the whole process, so the former one is saved and put back
  // when the scope ends.
  BrokenPipeIsAnError() { sigaction(SIGPIPE, nullptr, &before_), signal(SIGPIPE, SIG_IGN); }
  ~BrokenPipeIsAnError() { sigaction(SIGPIPE, &before_, nullptr); }
  BrokenPipeIsAnError(const BrokenPipeIsAnError&) = delete;
  BrokenPipeIsAnError& operator=(const BrokenPipeIsAnError&) = delete;

private:
  struct sigaction before_ {};
};

}  // namespace

SpooledOutput::SpooledOutput(int fd, std::string shown, bool owned)
    : RunOutput(std::move(shown)), fd_(fd), owned_(owned) {
  const std::string folder = spool_folder();
  spool_ = nameless_file(folder);
  if (spool_ < 0) {
    const std::string why = std::strerror(errno);
    // The destructor does not run when the constructor throws, so an owned descriptor is closed
    // here, after errno is saved.
    if (owned_) close(fd_);
    throw std::runtime_error("cannot make a temporary file in " + folder + " for " + this->shown() + ": " + why);
  }
}

SpooledOutput::~SpooledOutput() {
  if (spool_ >= 0) close(spool_);
  if (owned_) close(fd_);
}

void SpooledOutput::write_out(std::string_view bytes) {
  write_fully(spool_, bytes, "the temporary file for " + shown());
  size_ += bytes.size();
}

void SpooledOutput::put_in_place() {
  // Drains the buffer first; otherwise `size_` would lack the last bytes.
  finish();
  const BrokenPipeIsAnError broken_pipe;
  std::vector<char> chunk(kCopyBytes);
  std::uint64_t copied = 0;
  auto failure = [&](const std::string& why) {
    return std::runtime_error("cannot write " + shown() + ": " + why + " (" + std::to_string(copied) + " of " +
                              std::to_string(size_) + " bytes were written)");
  };
  while (copied < size_) {
    // Reads at an explicit offset, so the file position left by writing does not matter.
    const ssize_t got = pread(spool_, chunk.data(), chunk.size(), static_cast<off_t>(copied));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0)
      throw failure(std::string("the temporary file cannot be read: ") + std::strerror(got < 0 ? errno : EIO));
    std::string_view rest(chunk.data(), static_cast<std::size_t>(got));
    while (!rest.empty()) {
      const ssize_t n = ::write(fd_, rest.data(), rest.size());
      // An interrupted write is tried again unless an interrupt was asked for, which ends the copy
      // with an error.
      if (n < 0 && errno == EINTR && interrupt_signal() == 0) continue;
      if (n <= 0) throw failure(n < 0 && errno == EINTR ? "interrupted" : std::strerror(n < 0 ? errno : EIO));
      // A pipe may take 65,536 bytes of a 1,048,576-byte chunk; the other 983,040 go round again.
      rest.remove_prefix(static_cast<std::size_t>(n));
      copied += static_cast<std::uint64_t>(n);
    }
  }
}

}  // namespace cuopr::refhost
