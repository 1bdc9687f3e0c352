// An output that cannot be replaced whole (standard output, a pipe, a terminal): the run writes
// to a nameless temporary file, which is copied there at the end, so that it gets nothing of a
// run that fails before its commit, and a kill leaves nothing behind.
#pragma once

#include <cstdint>

#include "refhost/outputs/run_output.h"

namespace cuopr::refhost {

class SpooledOutput : public RunOutput {
public:
  // The temporary file goes to $TMPDIR (or /tmp). `owned`: the descriptor is closed at the end.
  SpooledOutput(int fd, std::string shown, bool owned = false);
  ~SpooledOutput() override;
  // Copies the bytes; a reader that has gone away or a full disk is an error that says how
  // many bytes went out.
  void put_in_place() override;

protected:
  void write_out(std::string_view bytes) override;
  void finish_writing() override {}

private:
  int fd_;
  bool owned_;
  int spool_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace cuopr::refhost
