// Standard input, output and error that a program was started without (`>&-`): the next file
// that the program opens would take their place, and bytes meant for standard output or error
// would go into it (a temporary file, the copy of the rows onto itself). Each that is closed
// is held open on /dev/null instead, before anything else is opened.
#pragma once

namespace cuopr::refhost {

struct ClosedStreams {
  bool output = false;
  bool error = false;
  bool held = true;  // false: /dev/null could not be opened in the place of one
};

// Which of standard output and error were closed; all three are open afterwards unless
// `held` says otherwise.
ClosedStreams hold_standard_streams();

}  // namespace cuopr::refhost
