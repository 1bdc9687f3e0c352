// Exit statuses of the reference host's programs.
#pragma once

namespace cuopr::refhost {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;  // a case or a row that cannot be read
inline constexpr int kExitUsage = 2;     // a wrong command line, a missing file
inline constexpr int kExitModule = 3;    // the module cannot be loaded
inline constexpr int kExitEnded = 4;     // the user ended the program at a stop prompt
inline constexpr int kExitFailed = 5;    // an output, the database or a worker failed during the run
inline constexpr int kExitRefused = 6;   // the module refused a call (run-case: its outcome says why)

}  // namespace cuopr::refhost
