/*
 * Keeps one progress line on standard error by rewriting it in place: a carriage return goes back
 * to its start and an erase code removes what a longer earlier line left. shown_ records whether
 * that line is on screen, so clear does nothing when it is not, and after a message the next
 * progress call on a terminal redraws without waiting.
 */
#include "refhost/terminal/status_line.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "refhost/terminal/voice.h"

namespace cuopr::refhost {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(200);
constexpr int kBarWidth = 24;

std::string minutes_seconds(double seconds) {
  const long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace

StatusLine::StatusLine(std::size_t total) : terminal_(isatty(STDERR_FILENO) == 1), total_(total) {}

StatusLine::~StatusLine() { clear(); }

void StatusLine::progress(std::size_t done) {
  done_ = done;
  if (!terminal_) return;
  const auto now = Clock::now();
  // The final count is drawn even inside the interval, or the line could stay short of the total.
  if (shown_ && now - last_draw_ < kRedrawEvery && done_ != total_) return;
  last_draw_ = now;
  draw();
}

void StatusLine::draw() {
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0.0;
  const double share = total_ == 0 ? 1.0 : static_cast<double>(done_) / static_cast<double>(total_);
  const int filled = static_cast<int>(share * kBarWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), '-');
  // With 30 of 120 loans done in 10 seconds the rate is 3, 6 of the 24 cells are filled and 90 / 3
  // gives "0:30".
  const std::string left = rate > 0 ? minutes_seconds(static_cast<double>(total_ - done_) / rate) : "-:--";
  std::fprintf(stderr, "\r[%s] %zu/%zu loans  %.0f loans/s  %s left\x1b[K", bar.c_str(), done_, total_, rate,
               left.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void StatusLine::clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

void StatusLine::message(std::string_view text) {
  clear();
  say(text);
  std::fflush(stderr);
}

}  // namespace cuopr::refhost
