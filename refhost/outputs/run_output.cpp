/*
 * Gathers what a run writes into blocks for the kind of output behind it, and chooses that kind
 * from the path. Bytes pass from write() through the buffer to write_out(); finish() drains the
 * rest and lets the output complete itself, ahead of put_in_place().
 */
#include "refhost/outputs/run_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "refhost/files/write_all.h"
#include "refhost/outputs/atomic_file.h"
#include "refhost/outputs/descriptor_path.h"
#include "refhost/outputs/device_output.h"
#include "refhost/outputs/spooled_output.h"

namespace cuopr::refhost {
namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;

}  // namespace

// The limit is a threshold, not a cap: 200 KiB waiting and 100 KiB more go out as one block of 300
// KiB.
void RunOutput::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() < kBufferBytes) return;
  write_out(buffer_);
  buffer_.clear();
}

void RunOutput::flush() {
  if (!buffer_.empty()) write_out(buffer_);
  // Swapped with an empty string, since clear() may keep the memory.
  std::string().swap(buffer_);
}

void RunOutput::finish() {
  if (finished_) return;
  if (!buffer_.empty()) write_out(buffer_);
  buffer_.clear();
  buffer_.shrink_to_fit();
  finish_writing();
  // Set last, so a finish() that threw does not count as done, while a repeated call after success
  // does nothing.
  finished_ = true;
}

void write_fully(int fd, std::string_view bytes, const std::string& shown) {
  errno = EIO;  // for a write that takes nothing without saying why
  if (!write_all(fd, bytes)) throw std::runtime_error("cannot write " + shown + ": " + std::strerror(errno));
}

std::unique_ptr<RunOutput> open_run_output(const std::string& path, std::vector<std::string>& notes) {
  if (path.empty()) {
    struct stat info {};
    if (fstat(STDOUT_FILENO, &info) != 0)
      throw std::runtime_error(std::string("cannot write the rows to standard output: ") + std::strerror(errno));
    if (S_ISCHR(info.st_mode) && isatty(STDOUT_FILENO) == 0)
      return std::make_unique<DeviceOutput>(STDOUT_FILENO, "standard output");
    return std::make_unique<SpooledOutput>(STDOUT_FILENO, "standard output");
  }
  if (const auto named = descriptor_of_path(path)) {
    // Through a descriptor of its own onto the same open file, at the same offset.
    const int fd = fcntl(*named, F_DUPFD_CLOEXEC, 3);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
      // Saved first, because close() may change errno.
      const std::string why = std::strerror(errno);
      if (fd >= 0) close(fd);
      throw std::runtime_error("cannot write " + path + ": " + why);
    }
    if (S_ISCHR(info.st_mode) && isatty(fd) == 0) return std::make_unique<DeviceOutput>(fd, path, true);
    return std::make_unique<SpooledOutput>(fd, path, true);
  }
  struct stat info {};
  // A path that stat cannot reach is taken for a file yet to be made.
  if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return std::make_unique<AtomicFile>(path, notes);
  // Neither created nor truncated, as the target exists. Opening a named pipe waits here until it
  // has a reader.
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  if (S_ISCHR(info.st_mode) && isatty(fd) == 0) return std::make_unique<DeviceOutput>(fd, path, true);
  return std::make_unique<SpooledOutput>(fd, path, true);
}

}  // namespace cuopr::refhost
