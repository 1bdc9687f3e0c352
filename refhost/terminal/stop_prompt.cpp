/*
 * Decides after a failed statement whether the program ends. A standing "always" answer comes
 * first, then a question on the terminal, then the default answer. The terminal is opened when
 * first needed and kept until destruction. Messages go through the status line, which clears the
 * progress line before they appear, while the question is written straight to the terminal.
 */
#include "refhost/terminal/stop_prompt.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "refhost/files/write_all.h"
#include "refhost/terminal/interrupt.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

// A line from the terminal; false at its end, on an error or when a signal came.
bool get_line(int fd, std::string& line) {
  line.clear();
  char c = 0;
  for (;;) {
    const ssize_t n = read(fd, &c, 1);
    // A read broken off by a signal is repeated unless interrupt_signal reports one; then the wait
    // for an answer is over.
    if (n < 0 && errno == EINTR && interrupt_signal() == 0) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    if (c != '\r') line.push_back(c);
  }
}

}  // namespace

StopPrompt::StopPrompt(SqlErrorAnswer default_answer, StatusLine& status)
    : default_answer_(default_answer), status_(status) {}

StopPrompt::~StopPrompt() {
  if (terminal_ >= 0) close(terminal_);
}

bool StopPrompt::ends(const std::string& loan, std::string_view message) {
  try {
    ++failures_;
    const std::string failed = loan + ": the statement on LIB failed: " + shown_message(message);
    // A table that fails for one loan fails for all: past a few, the failures are counted.
    const bool show = failures_ <= kShownFailures;
    if (failures_ == kShownFailures + 1) status_.message("further failures of the statement are counted, not shown");
    if (go_on_always_) {
      if (show) status_.message(failed + "; going on, as answered before");
      return false;
    }
    if (terminal_ready()) {
      status_.message(failed);
      return ask_terminal();
    }
    const bool end = default_answer_ == SqlErrorAnswer::end;
    // An ending answer is shown even past the tenth failure, so that the program does not stop
    // without a word.
    if (show || end)
      status_.message(failed + (end ? "; no terminal to ask: --on-sql-error end ends the program"
                                    : "; no terminal to ask: --on-sql-error go-on goes on"));
    return end;
  } catch (...) {
    return true;  // nothing may be thrown through the module; ending loses nothing
  }
}

bool StopPrompt::terminal_ready() {
  if (!terminal_tried_) {
    // Set before the attempt, so that a failed open is not repeated at later failures.
    terminal_tried_ = true;
    // O_NOCTTY: asking must not make the terminal ours when we had none.
    terminal_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_ >= 0 && isatty(terminal_) != 1) {
      close(terminal_);
      terminal_ = -1;
    }
  }
  return terminal_ >= 0;
}

bool StopPrompt::ask_terminal() {
  const bool default_end = default_answer_ == SqlErrorAnswer::end;
  status_.clear();
  for (;;) {
    write_all(terminal_, default_end ? "End the program? [E]nd / (g)o on / go on (a)lways: "
                                     : "End the program? (e)nd / [G]o on / go on (a)lways: ");
    std::string answer;
    if (!get_line(terminal_, answer)) {
      write_all(terminal_, "\n");
      // A reported interrupt ends the program whatever the default is; end of input or a read
      // error gives the default answer.
      return interrupt_signal() != 0 || default_end;
    }
    const std::size_t start = std::min(answer.size(), answer.find_first_not_of(" \t"));
    // The first word counts: "  go on" has its start at 2 and a blank at 4, which leaves "go".
    // With no blank after the word the count is huge, and substr cuts it to the end of the text.
    const std::string word = answer.substr(start, answer.find_first_of(" \t", start) - start);
    if (word.empty()) return default_end;
    if (word == "e" || word == "E" || word == "end") return true;
    if (word == "g" || word == "G" || word == "go") return false;
    if (word == "a" || word == "A" || word == "always") {
      go_on_always_ = true;
      return false;
    }
    write_all(terminal_, "Please answer e, g or a.\n");
  }
}

}  // namespace cuopr::refhost
