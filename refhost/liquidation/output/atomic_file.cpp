/*
 * Writes bytes to a temporary file beside the target, then syncs it and renames it over the
 * target. The calls go write(), finish(), put_in_place(), and the last finishes by itself if that
 * was not done. An empty temporary_ marks the direct case, which has nothing to sync or rename.
 */
#include "refhost/liquidation/output/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "refhost/files/temporary_file.h"

namespace cuopr::refhost {
namespace {

std::runtime_error failure(const std::string& what, const std::string& path) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// The file that a name stands for: links followed, also to a file that is not there yet.
std::string link_target(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path target = path;
  std::error_code error;
  // A ring of links would never end, hence the limit of 40. A relative link counts from its own
  // folder: /a/x pointing to b/y gives /a/b/y.
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, error)); ++hops) {
    const fs::path next = fs::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target.string();
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  struct stat info {};
  // stat follows links, so a link to a device counts as the device. A name that does not exist yet
  // fails here and takes the temporary file below.
  if (stat(path_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    stream_ = std::fopen(path_.c_str(), "wb");
    if (stream_ == nullptr) throw failure("cannot write", path_);
    in_place_ = true;
    return;
  }
  const std::string target = link_target(path_);
  TemporaryFile file = create_temporary_beside(target);
  if (file.fd < 0) throw failure("cannot create a temporary file for", path_);
  const int fd = file.fd;
  temporary_ = std::move(file.name);
  target_ = target;
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    close(fd);
    unlink(temporary_.c_str());
    throw failure("cannot write", temporary_);
  }
}

AtomicFile::~AtomicFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!in_place_ && !temporary_.empty()) unlink(temporary_.c_str());
}

void AtomicFile::write(std::string_view bytes) {
  // A failed write is not reported here; it sets the stream's error flag, which finish() tests.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream_);
}

void AtomicFile::finish() {
  if (stream_ == nullptr) return;
  // A device or a pipe cannot be synced, and need not be.
  const bool flushed =
      std::fflush(stream_) == 0 && std::ferror(stream_) == 0 && (temporary_.empty() || fsync(fileno(stream_)) == 0);
  const bool closed = std::fclose(stream_) == 0;
  // Cleared before the throw, so that the destructor does not close the stream a second time.
  stream_ = nullptr;
  if (!flushed || !closed) throw failure("cannot write", path_);
}

void AtomicFile::put_in_place() {
  finish();
  if (temporary_.empty()) return;
  // A rename replaces the target in one step only within one file system, which is why the
  // temporary file lies beside it.
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) throw failure("cannot put in place", path_);
  in_place_ = true;
}

}  // namespace cuopr::refhost
