// The file that a name stands for: links followed, also to a file that is not there yet.
#pragma once

#include <string>

namespace cuopr::refhost {

std::string link_target(const std::string& path);

}  // namespace cuopr::refhost
