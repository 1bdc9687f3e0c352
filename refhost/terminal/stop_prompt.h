// The stop prompt of a real run: when the statement on LIB fails, the user is asked on the
// terminal (/dev/tty) whether to end the program. With no terminal the answer given on the
// command line (--on-sql-error) stands; at the terminal it is the answer that Enter gives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "refhost/terminal/status_line.h"

namespace cuopr::refhost {

enum class SqlErrorAnswer { end, go_on };

class StopPrompt {
public:
  StopPrompt(SqlErrorAnswer default_answer, StatusLine& status);
  ~StopPrompt();
  StopPrompt(const StopPrompt&) = delete;
  StopPrompt& operator=(const StopPrompt&) = delete;

  // Shows the message for the loan and returns true when the program is to end. Never
  // throws: it may answer from inside a call of the module.
  bool ends(const std::string& loan, std::string_view message);
  // Stop prompts so far.
  std::size_t failures() const { return failures_; }

private:
  bool terminal_ready();
  bool ask_terminal();  // true: end
  SqlErrorAnswer default_answer_;
  StatusLine& status_;
  int terminal_ = -1;
  bool terminal_tried_ = false;
  bool go_on_always_ = false;
  std::size_t failures_ = 0;
  static constexpr std::size_t kShownFailures = 10;
};

}  // namespace cuopr::refhost
