// Ctrl-C and kill during a liquidation: the signal only sets a flag, which the run checks
// between loans and while it waits for its workers, so that temporary files are removed and
// nothing is committed before the program ends by the same signal.
#pragma once

#include <stdexcept>

namespace cuopr::refhost {

class Interrupted : public std::runtime_error {
public:
  explicit Interrupted(int signal) : std::runtime_error("interrupted"), signal_(signal) {}
  int signal() const { return signal_; }

private:
  int signal_;
};

// Catches SIGINT, SIGTERM and SIGHUP from here on.
void catch_interrupts();
// The default actions again (in a worker process, right after fork).
void default_interrupts();
// The signal caught so far, or 0.
int interrupt_signal();
// Throws Interrupted when a signal was caught.
void check_interrupt();
// Ends the program by the caught signal, as if it had never been caught.
[[noreturn]] void die_of(int signal);

}  // namespace cuopr::refhost
