/*
 * Runs a payroll's loans through the module, either in this process (run_here) or split over
 * forked workers (run_in_workers). A worker opens its own database connection, takes a contiguous
 * range of loans and sends framed results, questions and failures up one pipe; answers to its
 * questions come down another. The parent polls the pipes and makes the observer's calls itself,
 * so the observer's state stays in one process. A worker run returns normally once the count of
 * results matches the count of loans; otherwise it reports the user's end or throws.
 */
#include "refhost/liquidation/loan_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "refhost/liquidation/interrupt.h"
#include "refhost/liquidation/wire.h"
#include "refhost/sqlite_store.h"

namespace cuopr::refhost {
namespace {

// Differs from 0 (share finished) and 1 (failed), so the parent can tell a user's end from a
// fault.
constexpr int kWorkerEnded = 4;  // a worker's exit status when the user ended the program
// Results are sent in batches, at 64 KiB or 50 ms, whichever comes first. Both limits are tested
// after a loan finishes, so a slow loan can hold back the results before it.
constexpr std::size_t kFlushBytes = 64 * 1024;
constexpr auto kFlushEvery = std::chrono::milliseconds(50);
// Bounds how long the parent waits on silent workers before it looks for an interrupt and ticks
// the observer.
constexpr int kPollMilliseconds = 100;

// write may take part of the bytes, so the rest is offered again until none is left; false means
// the other end cannot be written to.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The child's side: liquidates loans [first, end) and reports each to the parent. Leaves
// only through _exit: the parent's objects copied into the child (its temporary files among
// them) must not be cleaned up from here.
[[noreturn]] void worker_main(const Payroll& payroll, ModuleEntry entry, const AnswerSource& source, std::size_t first,
                              std::size_t end, int to_parent, int from_parent) {
  std::string pending;
  auto last_flush = std::chrono::steady_clock::now();
  auto flush = [&] {
    if (!write_all(to_parent, pending)) _exit(1);  // the parent is gone
    pending.clear();
    last_flush = std::chrono::steady_clock::now();
  };
  try {
    Database db(source.db_path, false, source.read_only);
    SqliteAnswers answers(db.handle());
    // The question joins the results still pending, so the parent handles the earlier loans before
    // it asks. The worker then blocks for one byte; anything but kAnswerGoOn, a closed pipe
    // included, ends the run.
    StopDecision ask_parent = [&](std::size_t loan, std::string_view message) {
      append_frame(pending, FrameKind::question, encode_question(loan, message));
      if (!write_all(to_parent, pending)) return true;
      pending.clear();
      char answer = kAnswerEnd;
      ssize_t n = 0;
      while ((n = read(from_parent, &answer, 1)) < 0 && errno == EINTR) {
      }
      return n != 1 || answer != kAnswerGoOn;
    };
    LoanRunner runner(payroll, entry, answers, ask_parent);
    for (std::size_t i = first; i < end; ++i) {
      auto result = runner.run(i);
      if (!result) {
        flush();
        _exit(kWorkerEnded);
      }
      append_frame(pending, FrameKind::result, encode_result(i, *result));
      if (pending.size() >= kFlushBytes || std::chrono::steady_clock::now() - last_flush >= kFlushEvery) flush();
    }
    flush();
    _exit(0);
  } catch (const std::exception& e) {
    // Results not yet sent are dropped: a failure makes the whole run fail, so the parent has no
    // use for them.
    pending.clear();
    append_frame(pending, FrameKind::failure, e.what());
    write_all(to_parent, pending);
    _exit(1);
  }
}

struct Worker {
  std::size_t number = 0;  // 1, 2, ... for messages
  pid_t pid = -1;
  int from_worker = -1;  // its reports
  int to_worker = -1;    // answers to its questions
  std::size_t first = 0, end = 0;
  // Bytes received that do not yet make a whole frame; a frame may be spread over several reads.
  std::string buffer;
  // Still polled. A killed worker is no longer open but still has to be reaped.
  bool open = false;
  // Once waited for, the pid may belong to another process and must not be signalled.
  bool reaped = false;
  int status = 0;
};

std::string worker_name(const Worker& w) {
  // Loans are counted from 1 for people: first 0 and end 3 read "loans 1 to 3", as end is
  // exclusive.
  return "worker " + std::to_string(w.number) + " (loans " + std::to_string(w.first + 1) + " to " + std::to_string(w.end) +
         ")";
}

// Resets the descriptor to -1, so closing it twice cannot hit a number that has since been reused.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

class WorkerPool {
public:
  WorkerPool(const Payroll& payroll, ModuleEntry entry, const AnswerSource& source, unsigned jobs) {
    const std::size_t n = payroll.loans.size();
    const std::size_t count = std::min<std::size_t>(jobs, n);
    // Empties the stdio buffers before forking, so that no child starts with a copy of unwritten
    // output.
    std::fflush(nullptr);
    // Neighbouring ranges share a bound, so no loan is skipped or run twice: 10 loans over 3
    // workers give [0, 3), [3, 6) and [6, 10).
    for (std::size_t k = 0; k < count; ++k) start(payroll, entry, source, n * k / count, n * (k + 1) / count);
  }
  // Also runs when an exception leaves run_in_workers. The kill comes first, as reaping would
  // otherwise wait for workers still busy.
  ~WorkerPool() {
    kill_all();
    reap();
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::vector<Worker>& workers() { return workers_; }

  void kill_all() {
    for (auto& w : workers_)
      if (!w.reaped) kill(w.pid, SIGKILL);
  }

  void reap() {
    for (auto& w : workers_) reap(w);
  }

  static void reap(Worker& w) {
    // The pipes are closed before the wait, so a worker blocked on one of them is released instead
    // of holding up waitpid.
    close_fd(w.from_worker);
    close_fd(w.to_worker);
    w.open = false;
    if (w.reaped) return;
    while (waitpid(w.pid, &w.status, 0) < 0 && errno == EINTR) {
    }
    w.reaped = true;
  }

private:
  void start(const Payroll& payroll, ModuleEntry entry, const AnswerSource& source, std::size_t first, std::size_t end) {
    int up[2], down[2];
    if (pipe2(up, O_CLOEXEC) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    if (pipe2(down, O_CLOEXEC) != 0) {
      close(up[0]);
      close(up[1]);
      throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    // Taken before the fork, so the child has a pid to compare with.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
      for (int fd : {up[0], up[1], down[0], down[1]}) close(fd);
      throw std::runtime_error(std::string("cannot start a worker: ") + std::strerror(errno));
    }
    if (pid == 0) {
      // A worker dies with its parent, and hears Ctrl-C as any program does.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // If the parent died before prctl took effect, no death signal would come; a changed parent
      // pid shows it.
      if (getppid() != parent) _exit(1);
      default_interrupts();
      // The other workers' pipes: holding them would keep their ends from seeing an end.
      for (auto& w : workers_) {
        close_fd(w.from_worker);
        close_fd(w.to_worker);
      }
      close(up[0]);
      close(down[1]);
      worker_main(payroll, entry, source, first, end, up[1], down[0]);
    }
    // The parent must drop its copy of the write end, or it would not see the end of the pipe when
    // the worker exits.
    close(up[1]);
    close(down[0]);
    Worker w;
    w.number = workers_.size() + 1;
    w.pid = pid;
    w.from_worker = up[0];
    w.to_worker = down[1];
    w.first = first;
    w.end = end;
    w.open = true;
    workers_.push_back(std::move(w));
  }

  std::vector<Worker> workers_;
};

std::string exit_text(int status) {
  if (WIFSIGNALED(status)) return std::string("died of signal ") + std::to_string(WTERMSIG(status)) + " (" +
                                  strsignal(WTERMSIG(status)) + ")";
  return "ended with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

RunEnd run_here(const Payroll& payroll, ModuleEntry entry, const AnswerSource& source, RunObserver& observer) {
  Database db(source.db_path, false, source.read_only);
  SqliteAnswers answers(db.handle());
  LoanRunner runner(payroll, entry, answers,
                    [&](std::size_t loan, std::string_view message) { return observer.stop_prompt(loan, message); });
  for (std::size_t i = 0; i < payroll.loans.size(); ++i) {
    // Looked at between loans; a signal that arrives during a loan waits until that loan returns.
    check_interrupt();
    auto result = runner.run(i);
    if (!result) return {true, i};
    observer.loan_done(i, std::move(*result));
    observer.tick();
  }
  // Catches a signal that came during the last loan.
  check_interrupt();
  return {};
}

RunEnd run_in_workers(const Payroll& payroll, ModuleEntry entry, const AnswerSource& source, unsigned jobs,
                      RunObserver& observer) {
  WorkerPool pool(payroll, entry, source, jobs);
  auto& workers = pool.workers();
  RunEnd end;
  std::string failure;
  std::size_t received = 0;
  std::vector<pollfd> fds;
  // polled[k] is the worker behind fds[k]; both are rebuilt together in each round.
  std::vector<Worker*> polled;
  char chunk[64 * 1024];

  auto handle = [&](Worker& w, Frame frame) {
    std::size_t loan = 0;
    switch (frame.kind) {
    case FrameKind::result: {
      LoanResult r = decode_result(frame.payload, loan);
      // A loan outside the worker's share would overwrite another worker's result, so it stops the
      // run.
      if (loan < w.first || loan >= w.end) throw std::runtime_error(worker_name(w) + " reported a loan not its own");
      observer.loan_done(loan, std::move(r));
      ++received;
      break;
    }
    case FrameKind::question: {
      const std::string message = decode_question(frame.payload, loan);
      // Once the run is ending, further questions are answered with an end without asking the user
      // again, and the first loan that ended it is the one reported.
      const bool ends = end.ended || observer.stop_prompt(loan, message);
      write_all(w.to_worker, std::string(1, ends ? kAnswerEnd : kAnswerGoOn));
      if (ends && !end.ended) end = {true, loan};
      break;
    }
    case FrameKind::failure: failure = worker_name(w) + ": " + frame.payload; break;
    default: throw std::runtime_error(worker_name(w) + " sent a message of no known kind");
    }
  };

  for (;;) {
    fds.clear();
    polled.clear();
    for (auto& w : workers)
      if (w.open) {
        fds.push_back({w.from_worker, POLLIN, 0});
        polled.push_back(&w);
      }
    if (fds.empty()) break;
    const int ready = poll(fds.data(), fds.size(), kPollMilliseconds);
    check_interrupt();
    if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    // After a timeout or an interrupted poll, ready is not above 0 and the entries are skipped.
    for (std::size_t k = 0; ready > 0 && k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      Worker& w = *polled[k];
      // One read per ready worker in a round, so a busy worker does not keep the others waiting.
      const ssize_t n = read(w.from_worker, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Its end: a worker that stopped short of its share says why, or its status does.
        WorkerPool::reap(w);
        const bool ended_here = WIFEXITED(w.status) && WEXITSTATUS(w.status) == kWorkerEnded;
        const bool clean = WIFEXITED(w.status) && WEXITSTATUS(w.status) == 0;
        // A failure that a worker put into words is kept over its bare exit status, and a status
        // of kWorkerEnded is no failure.
        if (!clean && !ended_here && failure.empty() && !end.ended) failure = worker_name(w) + " " + exit_text(w.status);
        continue;
      }
      w.buffer.append(chunk, static_cast<std::size_t>(n));
      while (auto frame = take_frame(w.buffer)) handle(w, std::move(*frame));
    }
    // Once the program is to end, or a worker failed, the others' work is of no use.
    if (end.ended || !failure.empty()) {
      // The worker at whose loan the user ended the run is spared, as it leaves by itself after
      // the answer. The others are killed and no longer polled.
      for (auto& w : workers)
        if (w.open && !(end.ended && end.loan >= w.first && end.loan < w.end)) {
          kill(w.pid, SIGKILL);
          w.open = false;
        }
    }
    observer.tick();
  }
  // Collects the killed workers, which left the loop without being waited for.
  pool.reap();
  // The user's end comes before any failure, as workers killed because of it may look failed.
  if (end.ended) return end;
  if (!failure.empty()) throw std::runtime_error(failure);
  // Guards against workers that exit normally with loans unreported.
  if (received != payroll.loans.size())
    throw std::runtime_error("the workers reported " + std::to_string(received) + " of " +
                             std::to_string(payroll.loans.size()) + " loans");
  return {};
}

}  // namespace cuopr::refhost
