// What the liquidation shows on standard error while it runs: a progress line (loans done of
// all, rate, time left) when standard error is a terminal, nothing of it otherwise; and
// messages, which take the progress line's place and leave it to be drawn again below them.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace cuopr::refhost {

class StatusLine {
public:
  explicit StatusLine(std::size_t total);
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;
  ~StatusLine();

  // Redraws at most a few times a second.
  void progress(std::size_t done);
  // A line on standard error, prefixed with the program's name.
  void message(std::string_view text);
  // Takes the progress line away (before the terminal is used for something else).
  void clear();

private:
  void draw();
  using Clock = std::chrono::steady_clock;
  bool terminal_;
  std::size_t total_;
  std::size_t done_ = 0;
  bool shown_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_draw_{};
};

}  // namespace cuopr::refhost
