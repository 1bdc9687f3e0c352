// Writes every byte to a file descriptor, going on after a signal interrupts the write.
#pragma once

#include <string_view>

namespace cuopr::refhost {

// False when the descriptor takes no more (a closed pipe, a full disk).
bool write_all(int fd, std::string_view bytes);

}  // namespace cuopr::refhost
