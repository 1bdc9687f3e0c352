/*
 * Closes the descriptor at the end only when it was handed over as owned.
 */
#include "refhost/outputs/device_output.h"

#include <unistd.h>

namespace cuopr::refhost {

DeviceOutput::DeviceOutput(int fd, std::string shown, bool owned)
    : RunOutput(std::move(shown)), fd_(fd), owned_(owned) {}

DeviceOutput::~DeviceOutput() {
  if (owned_) close(fd_);
}

}  // namespace cuopr::refhost
