// An output that is a device other than a terminal (/dev/null, /dev/full): written to as the
// run goes. There is nothing there to keep, and a device that refuses the bytes does so at
// once, before anything is committed.
#pragma once

#include "refhost/outputs/run_output.h"

namespace cuopr::refhost {

class DeviceOutput : public RunOutput {
public:
  // `owned`: the descriptor is closed at the end.
  DeviceOutput(int fd, std::string shown, bool owned = false);
  ~DeviceOutput() override;
  void put_in_place() override {}

protected:
  void write_out(std::string_view bytes) override { write_fully(fd_, bytes, shown()); }
  void finish_writing() override {}

private:
  int fd_;
  bool owned_;
};

}  // namespace cuopr::refhost
