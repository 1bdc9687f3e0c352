/*
 * Runs the loans in forked processes that share a block of atomic counters with the parent. Slot 0
 * holds the next loan to be taken, and slot k the loan that worker k has in hand, plus one. Each
 * worker takes short runs of loans until the counter is past the last, sends framed messages up
 * one pipe and reads the answers to its stop prompts from another. The pool kills and reaps its
 * workers before it unmaps the counters.
 */
#include "refhost/liquidation/run/worker_pool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "refhost/files/write_all.h"
#include "refhost/liquidation/output/loan_explanations.h"
#include "refhost/liquidation/run/wire.h"
#include "refhost/liquidation/terminal/interrupt.h"
#include "refhost/report/explain_for_report.h"

namespace cuopr::refhost {
namespace {

// Pending results go out at 64 KiB or 50 ms after the last flush, whichever comes first. This is
// tested only after a loan is done, so a slow loan also delays the results waiting before it.
constexpr std::size_t kFlushBytes = 64 * 1024;
constexpr auto kFlushEvery = std::chrono::milliseconds(50);

// Setting the descriptor to -1 makes a second call harmless; reap() relies on this, as it may meet
// the same worker twice.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// An atomic that falls back on a lock may keep that lock in memory of its own process, where it
// would not hold off the others.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the run counter is shared between processes");

// The child's side: liquidates the runs of loans that it takes from the shared counter and
// reports each loan to the parent. Leaves only through _exit: the parent's objects copied into
// the child (its temporary files among them) must not be cleaned up from here.
[[noreturn]] void worker_main(const Payroll& payroll, ModuleEntry entry, const StoreAddress& address,
                              const RunKeeps& keeps, std::atomic<std::uint64_t>& next_loan,
                              std::atomic<std::uint64_t>& loan_in_hand, std::size_t run_length, int to_parent,
                              int from_parent) {
  std::string pending;
  auto last_flush = std::chrono::steady_clock::now();
  auto flush = [&] {
    if (!write_all(to_parent, pending)) _exit(1);  // the parent is gone
    pending.clear();
    last_flush = std::chrono::steady_clock::now();
  };
  try {
    // Opened after the fork: a database connection must not be carried from the parent into a
    // child.
    const std::unique_ptr<Store> store = open_store(address);
    StopDecision ask_parent = [&](std::size_t loan, std::string_view message) {
      // The question goes behind the results still pending, so the parent gets this worker's
      // earlier loans before it has to answer.
      append_frame(pending, FrameKind::question, encode_question(loan, message));
      if (!write_all(to_parent, pending)) return true;
      pending.clear();
      char answer = kAnswerEnd;
      ssize_t n = 0;
      while ((n = read(from_parent, &answer, 1)) < 0 && errno == EINTR) {
      }
      // Only an explicit go-on continues. A closed pipe or a failed read counts as an end.
      return n != 1 || answer != kAnswerGoOn;
    };
    LoanRunner runner(payroll, entry, store->answers(), ask_parent);
    if (keeps.notes || keeps.explanations || keeps.report_explanations) runner.keep_notes();
    const std::size_t loans = payroll.loans.size();
    for (;;) {
      // Each fetch_add gives its run of loans to one worker only. Relaxed order is enough, since
      // the counter guards no other data: the payroll was there before the fork.
      const std::size_t first = next_loan.fetch_add(run_length, std::memory_order_relaxed);
      if (first >= loans) break;
      runner.expect(first, std::min(first + run_length, loans));
      for (std::size_t i = first; i < std::min(first + run_length, loans); ++i) {
        // Set before the call, so that the parent can still name the loan if the module brings the
        // process down. The 1 is added because 0 means no loan yet.
        loan_in_hand.store(i + 1, std::memory_order_relaxed);
        auto result = runner.run(i);
        if (!result) {
          // Sends the loans finished before this one, then leaves with the status for a run ended
          // at the prompt.
          flush();
          _exit(kExitEnded);
        }
        if (keeps.explanations)
          result->explanation = explanation_line(explanation_of_loan(payroll, payroll.loans[i], *result));
        if (keeps.report_explanations)
          result->report_explanation = explain_for_report(payroll, payroll.loans[i], *result);
        // Dropped only after the explanations above are made, and before encoding, so that
        // unwanted notes do not travel through the pipe.
        if (!keeps.notes) result->notes.clear();
        append_frame(pending, FrameKind::result, encode_result(i, *result));
        if (pending.size() >= kFlushBytes || std::chrono::steady_clock::now() - last_flush >= kFlushEvery) flush();
      }
    }
    flush();
    _exit(0);
  } catch (const StoreLocked& e) {
    // Results not yet sent are given up here, and only the reason goes to the parent.
    pending.clear();
    append_frame(pending, FrameKind::locked, e.what());
    write_all(to_parent, pending);
    _exit(kExitLocked);
  } catch (const CallRefused& e) {
    pending.clear();
    append_frame(pending, FrameKind::refusal, e.what());
    write_all(to_parent, pending);
    _exit(kExitRefused);
  } catch (const std::exception& e) {
    pending.clear();
    append_frame(pending, FrameKind::failure, e.what());
    write_all(to_parent, pending);
    _exit(1);
  }
}

}  // namespace

std::string worker_name(const Worker& w) { return "worker " + std::to_string(w.number); }

std::string exit_text(int status) {
  if (WIFSIGNALED(status))
    return std::string("died of signal ") + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  return "ended with status " + std::to_string(WEXITSTATUS(status));
}

WorkerPool::WorkerPool(const Payroll& payroll, ModuleEntry entry, const StoreAddress& address, const RunKeeps& keeps,
                       unsigned jobs) {
  const std::size_t n = payroll.loans.size();
  // No more workers than loans, and none at all for an empty payroll; the inner max below keeps
  // that case from dividing by zero. With 10000 loans and 4 workers a run is 10000 / 256 = 39
  // loans, and with 300 loans it is 1.
  const std::size_t count = std::min<std::size_t>(jobs, n);
  // Some 64 runs a worker: a run is short enough that the workers end close together, and
  // long enough that taking it costs nothing beside liquidating it.
  run_length_ = std::max<std::size_t>(1, n / (std::max<std::size_t>(count, 1) * 64));
  shared_count_ = 1 + count;
  // Shared and made before the forks, so that parent and workers see the same counters and not
  // copies.
  void* shared = mmap(nullptr, shared_count_ * sizeof(std::atomic<std::uint64_t>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) throw std::runtime_error(std::string("cannot share memory: ") + std::strerror(errno));
  shared_ = static_cast<std::atomic<std::uint64_t>*>(shared);
  for (std::size_t k = 0; k < shared_count_; ++k) new (shared_ + k) std::atomic<std::uint64_t>(0);
  // Text still buffered at a fork would be copied into the child and could be written twice.
  std::fflush(nullptr);
  try {
    for (std::size_t k = 0; k < count; ++k) start(payroll, entry, address, keeps);
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the workers already started
    // are ended here.
    kill_all();
    reap();
    munmap(shared_, shared_count_ * sizeof *shared_);
    throw;
  }
}

WorkerPool::~WorkerPool() {
  kill_all();
  reap();
  munmap(shared_, shared_count_ * sizeof *shared_);
}

std::optional<std::size_t> WorkerPool::loan_in_hand(const Worker& w) const {
  const std::uint64_t value = shared_[w.number].load(std::memory_order_relaxed);
  if (value == 0) return std::nullopt;
  return static_cast<std::size_t>(value - 1);
}

void WorkerPool::kill_all() {
  for (auto& w : workers_)
    if (!w.reaped) kill(w.pid, SIGKILL);
}

void WorkerPool::reap() {
  for (auto& w : workers_) reap(w);
}

void WorkerPool::reap(Worker& w) {
  // The pipes are closed before the wait, so that a worker blocked on one of them is not waited
  // for without end.
  close_fd(w.from_worker);
  close_fd(w.to_worker);
  w.open = false;
  if (w.reaped) return;
  while (waitpid(w.pid, &w.status, 0) < 0 && errno == EINTR) {
  }
  w.reaped = true;
}

void WorkerPool::start(const Payroll& payroll, ModuleEntry entry, const StoreAddress& address, const RunKeeps& keeps) {
  // up carries frames to the parent and down carries answers to the worker; index 0 is the reading
  // end and 1 the writing end.
  int up[2], down[2];
  if (pipe2(up, O_CLOEXEC) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  if (pipe2(down, O_CLOEXEC) != 0) {
    close(up[0]);
    close(up[1]);
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {up[0], up[1], down[0], down[1]}) close(fd);
    throw std::runtime_error(std::string("cannot start a worker: ") + std::strerror(errno));
  }
  if (pid == 0) {
    // A worker dies with its parent, and hears Ctrl-C as any program does.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died before prctl took effect, no signal would come any more, so the worker
    // looks for itself.
    if (getppid() != parent) _exit(1);
    default_interrupts();
    // The other workers' pipes: holding them would keep their ends from seeing an end.
    for (auto& w : workers_) {
      close_fd(w.from_worker);
      close_fd(w.to_worker);
    }
    close(up[0]);
    close(down[1]);
    // The child's copy of workers_ does not hold this worker yet, so size() + 1 is the number that
    // the parent gives it below.
    worker_main(payroll, entry, address, keeps, shared_[0], shared_[workers_.size() + 1], run_length_, up[1], down[0]);
  }
  // While the parent held the writing end itself, reading from the worker would not come to an end
  // when the worker does.
  close(up[1]);
  close(down[0]);
  Worker w;
  w.number = workers_.size() + 1;
  w.pid = pid;
  w.from_worker = up[0];
  w.to_worker = down[1];
  w.open = true;
  workers_.push_back(std::move(w));
}

}  // namespace cuopr::refhost
