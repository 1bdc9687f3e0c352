// Exit statuses of every command of the reference host (liquidate, run-case, init, demo and
// those to come). One status, one meaning: a status is never reused for another kind of
// failure. The README's table says the same.
#pragma once

namespace cuopr::refhost {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;      // bad data, a case or a row that cannot be read; nothing written
inline constexpr int kExitUsage = 2;         // a wrong command line, no such database or file
inline constexpr int kExitModule = 3;        // the module cannot be loaded, or is not a CUOPR module
inline constexpr int kExitEnded = 4;         // the user ended the program at a stop prompt
inline constexpr int kExitFailed = 5;        // an output, the database or a worker failed during the run
inline constexpr int kExitSkipped = 6;       // done, but --skip-invalid left loans out
inline constexpr int kExitLocked = 7;        // a lock on the database was waited on longer than allowed
inline constexpr int kExitChanged = 8;       // what the run read changed before its commit; nothing committed
inline constexpr int kExitRefused = 9;       // the module refused a call (see its refusal code and message)
inline constexpr int kExitPeriodBusy = 10;   // the period is being committed by another run
inline constexpr int kExitDifferences = 11;  // run-case --check found outcomes that differ from the expected
inline constexpr int kExitEmpty = 12;        // a commit of zero loans, refused without --allow-empty
inline constexpr int kExitClosed = 13;       // the period is closed: nothing is committed to it until it is reopened

}  // namespace cuopr::refhost
