// Reading a command's input (a case file, standard input) through read(2): a read that fails
// (a directory, /proc/self/mem, a device that errs) ends as an error that says why, never as an
// exception of the stream library that aborts the program, nor as a quiet end of the input.
#pragma once

#include <streambuf>
#include <string>

namespace cuopr::refhost {

// The whole of the file ("-": standard input). Throws std::runtime_error naming the file and
// the reason when it cannot be opened or read.
std::string read_input_file(const std::string& path);

// Standard input, or any descriptor, as a stream: a read that fails ends the stream and keeps
// its reason in error().
class DescriptorInput : public std::streambuf {
public:
  explicit DescriptorInput(int fd) : fd_(fd) {}
  const std::string& error() const { return error_; }

protected:
  int_type underflow() override;

private:
  int fd_;
  std::string error_;
  char buffer_[64 * 1024];
};

}  // namespace cuopr::refhost
