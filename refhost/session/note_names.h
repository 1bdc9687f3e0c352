// The steps and names of the module's notes, each text kept once for the whole process: a call
// of many movements makes a million notes of a few dozen steps and names, and every note holds
// its step and name as views of these texts, which live until the process ends.
#pragma once

#include <string_view>

namespace cuopr::refhost {

// The one lasting copy of `text` (the same view for the same text, from any thread).
std::string_view note_name(std::string_view text);

}  // namespace cuopr::refhost
