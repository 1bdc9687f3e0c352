#include "refhost/outputs/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "refhost/files/temporary_file.h"
#include "refhost/outputs/leftovers.h"
#include "refhost/outputs/link_target.h"

namespace cuopr::refhost {
namespace {

std::runtime_error failure(const std::string& what, const std::string& path) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

bool same_file(int fd, const std::string& path) {
  struct stat held {
  }, named{};
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Renames without replacing a file of the new name; where the file system cannot tell, renames.
int rename_to_new_name(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  return std::rename(from.c_str(), to.c_str());
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path, std::vector<std::string>& notes)
    : RunOutput(path), target_(link_target(path)), place_(temporary_place(target_)) {
  for (auto& note : remove_leftovers(target_, path)) notes.push_back(std::move(note));
  // Another run that removes leftovers may take a new file for one before its lock is on it;
  // the file is ours once it is locked and still has its name.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    TemporaryFile file = create_temporary_beside(target_);
    if (file.fd < 0) throw failure("cannot create a temporary file for", path);
    if (flock(file.fd, LOCK_EX) != 0) {
      const auto error = failure("cannot lock", file.name);
      unlink(file.name.c_str());
      close(file.fd);
      throw error;
    }
    if (same_file(file.fd, file.name)) {
      fd_ = file.fd;
      temporary_ = std::move(file.name);
    } else {
      close(file.fd);
      if (attempt == 10) throw std::runtime_error("cannot hold a temporary file for " + path);
    }
  }
}

AtomicFile::~AtomicFile() {
  if (!placed_ && !keep_) unlink(temporary_.c_str());
  close(fd_);
}

void AtomicFile::write_out(std::string_view bytes) { write_fully(fd_, bytes, shown()); }

void AtomicFile::finish_writing() {
  if (fsync(fd_) != 0) throw failure("cannot write", shown());
  const std::string ready =
      temporary_prefix(place_, TemporaryStage::ready) + temporary_.substr(temporary_.size() - kTemporaryRandomLength);
  if (rename_to_new_name(temporary_, ready) != 0) throw failure("cannot mark as whole the temporary file", temporary_);
  temporary_ = ready;
}

void AtomicFile::put_in_place() {
  finish();
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    throw std::runtime_error("cannot rename " + temporary_ + " to " + shown() + ": " + why +
                             (keep_ ? "; its bytes are kept in " + temporary_ : ""));
  }
  placed_ = true;
  // The new name on disk as well, so that it outlasts a power cut as the commit does (a file
  // system that cannot sync a folder says EINVAL).
  const int folder = open(place_.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int error = folder < 0 ? errno : 0;
  if (folder >= 0) {
    if (fsync(folder) != 0 && errno != EINVAL) error = errno;
    close(folder);
  }
  if (error != 0)
    throw std::runtime_error(shown() + " is in place, but its folder " + place_.folder +
                             " cannot be synced: " + std::strerror(error));
}

}  // namespace cuopr::refhost
