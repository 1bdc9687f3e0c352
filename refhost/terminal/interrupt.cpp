/*
 * Records a signal in a flag that ordinary code polls, and can later end the process by a given
 * signal.
 */
#include "refhost/terminal/interrupt.h"

#include <signal.h>
#include <unistd.h>

namespace cuopr::refhost {
namespace {

// A later signal overwrites an earlier one.
volatile sig_atomic_t caught = 0;

void on_signal(int signal) { caught = signal; }

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read or poll returns and sees the flag
  for (const int s : kSignals) sigaction(s, &action, nullptr);
}

void default_interrupts() {
  for (const int s : kSignals) signal(s, SIG_DFL);
}

int interrupt_signal() { return caught; }

void check_interrupt() {
  if (caught != 0) throw Interrupted(caught);
}

void die_of(int signal_number) {
  signal(signal_number, SIG_DFL);
  raise(signal_number);
  // Reached only if raise returns, as when the signal is blocked; SIGINT (2) then gives exit
  // status 130.
  _exit(128 + signal_number);
}

}  // namespace cuopr::refhost
