/*
 * Scans an output's folder for names that temporary_stage_of knows and deletes the files whose
 * lock is free. A live run keeps its lock until it ends, and the system drops the lock of a
 * process that dies, so a free lock marks a leftover. The stage in the name decides what the note
 * tells the operator about the commit.
 */
#include "refhost/outputs/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "refhost/files/temporary_names.h"

namespace cuopr::refhost {
namespace {

std::string what_it_was(TemporaryStage stage, const std::string& shown) {
  if (stage == TemporaryStage::writing)
    return "left by an earlier run that ended before " + shown + " was whole; that run committed nothing";
  return "the whole output of an earlier run that ended during or right after its commit without renaming it to " +
         shown + "; if that run committed, RESULTS holds its period: liquidate it again to write " + shown;
}

}  // namespace

std::vector<std::string> remove_leftovers(const std::string& target, const std::string& shown) {
  const TemporaryPlace place = temporary_place(target);
  std::vector<std::string> notes;
  DIR* folder = opendir(place.folder.c_str());
  if (folder == nullptr) return notes;  // creating the temporary file will say what is wrong
  const int folder_fd = dirfd(folder);
  while (const dirent* entry = readdir(folder)) {
    const auto stage = temporary_stage_of(place, entry->d_name);
    if (!stage) continue;
    // O_NONBLOCK keeps a FIFO of such a name from stalling the open, and O_NOFOLLOW refuses a
    // link.
    const int fd = openat(folder_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;  // not ours to touch
    struct stat info {};
    // LOCK_NB gives up at once instead of waiting for a live run to end.
    const bool leftover = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Held: a run that is writing the same output now.
    if (leftover) {
      const std::string path = path_in(place, entry->d_name);
      // Unlinked before the close drops the lock: a new run waiting for this lock then finds in
      // same_file that the name is gone, and makes another file.
      if (unlinkat(folder_fd, entry->d_name, 0) == 0)
        notes.push_back("removed " + path + " (" + std::to_string(info.st_size) + " bytes), " +
                        what_it_was(*stage, shown));
      else
        notes.push_back("cannot remove " + path + ", " + what_it_was(*stage, shown) + ": " + std::strerror(errno));
    }
    close(fd);
  }
  closedir(folder);
  return notes;
}

}  // namespace cuopr::refhost
