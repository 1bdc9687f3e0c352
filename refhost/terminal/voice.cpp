/*
 * Keeps the command's name in one function-local string, built at first use, which speak_for
 * replaces and say reads; command_spoken_for returns a reference to it, so later changes show
 * through.
 */
#include "refhost/terminal/voice.h"

#include <cstdio>

namespace cuopr::refhost {
namespace {

std::string& spoken_for() {
  static std::string command = "cuopr-host";
  return command;
}

}  // namespace

void speak_for(std::string_view command) { spoken_for() = command; }

const std::string& command_spoken_for() { return spoken_for(); }

void say(std::string_view text) {
  std::string line = spoken_for();
  line += ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace cuopr::refhost
