// The one voice of the program's messages on standard error. Each message names the command
// that it speaks for, "cuopr-host report: ...", whichever layer says it: a command names
// itself once, before its first message (speak_for), and every message goes through say().
#pragma once

#include <string>
#include <string_view>

namespace cuopr::refhost {

// "cuopr-host liquidate", "cuopr-host report", ...; "cuopr-host" until a command names itself.
void speak_for(std::string_view command);
const std::string& command_spoken_for();

// "COMMAND: TEXT" and a line break, in one write: the lines of processes that speak side by
// side do not mix.
void say(std::string_view text);

}  // namespace cuopr::refhost
