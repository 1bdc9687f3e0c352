/*
 * Reads input through read(2), either as a whole text or as a stream buffer that refills itself on
 * demand. Both ways share read_some, which hides interrupted calls, and they differ in how a
 * failure shows: the first throws it, the second ends the stream and keeps the reason, so a caller
 * must look at error() after the end.
 */
#include "refhost/commands/input_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

// One read, again when a signal cut it short: the bytes read, 0 at the end, -1 on an error.
ssize_t read_some(int fd, char* into, std::size_t size) {
  ssize_t n = 0;
  while ((n = read(fd, into, size)) < 0 && errno == EINTR) {
  }
  return n;
}

}  // namespace

std::string read_input_file(const std::string& path) {
  const std::string name = path == "-" ? "standard input" : shown_message(path);
  const int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + name + ": " + std::strerror(errno));
  struct stat info {};
  std::string text, problem;
  // A folder can be opened for reading, so it is recognised here. The reason is kept, not thrown,
  // so that the descriptor is closed first.
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) problem = "it is a folder";
  char chunk[64 * 1024];
  while (problem.empty()) {
    const ssize_t n = read_some(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0)
      problem = std::strerror(errno);
    else
      text.append(chunk, static_cast<std::size_t>(n));
  }
  // Standard input was not opened here and stays open.
  if (fd != STDIN_FILENO) close(fd);
  if (!problem.empty()) throw std::runtime_error("cannot read " + name + ": " + problem);
  return text;
}

DescriptorInput::int_type DescriptorInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // After a failed read the stream stays ended: no later call reads again.
  if (!error_.empty()) return traits_type::eof();
  const ssize_t n = read_some(fd_, buffer_, sizeof buffer_);
  if (n <= 0) {
    if (n < 0) error_ = std::strerror(errno);
    return traits_type::eof();
  }
  setg(buffer_, buffer_, buffer_ + n);
  return traits_type::to_int_type(*gptr());
}

}  // namespace cuopr::refhost
