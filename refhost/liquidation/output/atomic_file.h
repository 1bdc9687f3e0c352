// An output file that appears whole or not at all: written to a temporary file in the same
// folder and renamed over the file's name only when the run has succeeded. A run that fails,
// ends or is killed leaves what was there before as it was (at most a stray temporary file
// after a kill that no program can catch). A name that is a link is followed, so that the
// link stays. A name that is no regular file (/dev/null, a pipe, a terminal) is written to
// directly: there is nothing there to keep, and renaming over it would replace the device.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace cuopr::refhost {

class AtomicFile {
public:
  // Creates the temporary file; throws std::runtime_error when it cannot.
  explicit AtomicFile(std::string path);
  ~AtomicFile();  // removes the temporary file unless it was put in place
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(std::string_view bytes);
  // Flushes, syncs and checks the temporary file; throws when anything failed to be written.
  void finish();
  // Renames the finished file into place; throws when it cannot.
  void put_in_place();
  const std::string& path() const { return path_; }

private:
  std::string path_;
  std::string target_;     // the file that the name stands for, links followed
  std::string temporary_;  // empty when writing directly
  std::FILE* stream_ = nullptr;
  bool in_place_ = false;
};

}  // namespace cuopr::refhost
