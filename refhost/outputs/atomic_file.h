// An output file that appears whole or not at all: written to FILE.tmp-XXXXXX in the same
// folder, synced and renamed to FILE.ready-XXXXXX when the run is done (before its commit),
// and renamed over FILE after it. A run that fails, ends or is killed before its commit leaves
// what was there before as it was; a kill that no program can catch leaves the temporary file,
// which the next run that writes FILE removes, saying what it was. A name that is a link is
// followed, so that the link stays.
#pragma once

#include <string>
#include <vector>

#include "refhost/files/temporary_names.h"
#include "refhost/outputs/run_output.h"

namespace cuopr::refhost {

class AtomicFile : public RunOutput {
public:
  // Removes the leftovers of earlier runs (a note for each) and creates the temporary file;
  // throws std::runtime_error when it cannot.
  AtomicFile(const std::string& path, std::vector<std::string>& notes);
  ~AtomicFile() override;  // removes the temporary file unless it was put in place or is kept

  void put_in_place() override;
  void keep_if_not_placed() override { keep_ = true; }

protected:
  void write_out(std::string_view bytes) override;
  // Syncs the temporary file and marks it ready.
  void finish_writing() override;

private:
  std::string target_;  // the file that the name stands for, links followed
  TemporaryPlace place_;
  std::string temporary_;  // its name now
  int fd_ = -1;            // held, with its lock, until the end
  bool placed_ = false;
  bool keep_ = false;
};

}  // namespace cuopr::refhost
