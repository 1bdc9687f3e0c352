// Temporary files that earlier runs left beside an output: a run killed by a signal that no
// program can catch leaves its FILE.tmp-XXXXXX or FILE.ready-XXXXXX behind. A run holds a lock
// on each of its temporary files for as long as it lives, so a file that no one holds is a
// leftover, and the next run that writes FILE removes it and says what it was.
#pragma once

#include <string>
#include <vector>

namespace cuopr::refhost {

// Removes the leftovers beside `target` (links followed); a note for each, naming it by
// `shown` (the name that the operator gave).
std::vector<std::string> remove_leftovers(const std::string& target, const std::string& shown);

}  // namespace cuopr::refhost
