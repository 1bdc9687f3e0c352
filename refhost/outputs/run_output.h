// One output of a run (the rows, the trace, the clipboard texts). What the run writes waits in
// a temporary place and reaches the output's destination only once the run has succeeded:
// finish() before the commit makes it whole (synced, for a file), put_in_place() after the
// commit moves or copies it there. Every write is checked; a write that fails throws at once,
// naming the output.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cuopr::refhost {

class RunOutput {
public:
  explicit RunOutput(std::string shown) : shown_(std::move(shown)) {}
  virtual ~RunOutput() = default;
  RunOutput(const RunOutput&) = delete;
  RunOutput& operator=(const RunOutput&) = delete;

  // Buffered; throws std::runtime_error when a write fails.
  void write(std::string_view bytes);
  // Writes what waits in the buffer and gives the buffer's memory back, for an output that the
  // run is done with before its end (a report's companion page); throws when a write fails.
  void flush();
  // Everything written is in its temporary place, synced; throws when anything failed.
  void finish();
  // Throws std::runtime_error when the output cannot reach its place; the message says where
  // its bytes are then.
  virtual void put_in_place() = 0;
  // From the commit on, a file that cannot be put in place is kept where it waits.
  virtual void keep_if_not_placed() {}
  // How messages name the output: its path as given, or "standard output".
  const std::string& shown() const { return shown_; }

protected:
  virtual void write_out(std::string_view bytes) = 0;
  virtual void finish_writing() = 0;

private:
  std::string shown_;
  std::string buffer_;
  bool finished_ = false;
};

// Writes all bytes to fd, again after a short write; throws naming `shown` when it cannot.
void write_fully(int fd, std::string_view bytes, const std::string& shown);

// The output for a path, or for standard output when the path is empty: a file written to a
// temporary file beside it and renamed over it; a pipe, a terminal or standard output that
// get a copy of a temporary file at the end; a device that is no terminal (/dev/null), written
// to directly, since nothing there can be kept or lost. A path that names a descriptor of this
// process (/dev/stderr, /proc/self/fd/N: descriptor_path.h) is written through that descriptor
// as a pipe or a device is, whatever file it leads to. Leftovers of earlier runs beside a
// file are removed, each with a note. Throws std::runtime_error when the output cannot be made.
std::unique_ptr<RunOutput> open_run_output(const std::string& path, std::vector<std::string>& notes);

}  // namespace cuopr::refhost
