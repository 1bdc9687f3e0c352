// A path that names a descriptor that this process holds open: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N, /proc/PID/fd/N of this
// process, directly or through links to one of them. Such an output is written through the
// descriptor, never replaced by a file renamed over what the descriptor leads to: the file
// there (a standard error sent to a file) keeps its name, and what follows it there too.
#pragma once

#include <optional>
#include <string>

namespace cuopr::refhost {

// The descriptor's number; nothing for any other path.
std::optional<int> descriptor_of_path(const std::string& path);

}  // namespace cuopr::refhost
