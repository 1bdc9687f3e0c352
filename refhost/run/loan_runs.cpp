/*
 * The parent's loop over its workers: polls their pipes, gathers the bytes of each in its own
 * buffer, and hands each whole frame to the observer or notes it as a failure. A stop prompt is
 * answered before the next frame is looked at, which keeps prompts one at a time. The first end or
 * failure stops the other workers, and the outcome is returned or thrown only after the loop has
 * no open worker left.
 */
#include "refhost/run/loan_runs.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "refhost/files/write_all.h"
#include "refhost/run/wire.h"
#include "refhost/run/worker_pool.h"
#include "refhost/terminal/interrupt.h"

namespace cuopr::refhost {
namespace {

// The longest that a poll waits with nothing to read, so that interrupts and ticks are still seen
// to when all workers are busy.
constexpr int kPollMilliseconds = 100;

// The answer to a worker's question. A worker that has died meanwhile is seen at the end of its
// pipe, as any worker that dies: its pipe's broken end is no signal to the parent.
void answer(const Worker& w, char answer) {
  // By default, writing to a pipe that has no reader ends the writing process. While the signal is
  // ignored the write fails with an error instead, and the former action is put back right after.
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &before);
  write_all(w.to_worker, std::string_view(&answer, 1));
  sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace

RunEnd run_in_workers(const Payroll& payroll, ModuleEntry entry, const StoreAddress& address, const RunKeeps& keeps,
                      unsigned jobs, RunObserver& observer) {
  WorkerPool pool(payroll, entry, address, keeps, jobs);
  auto& workers = pool.workers();
  RunEnd end;
  std::string failure;
  // What the failure is: a worker's own, a lock that outlasted the wait, or the module's
  // refusal of a call.
  FrameKind failure_kind = FrameKind::failure;
  std::size_t received = 0;
  // One flag for each loan. Since a second report throws, received counts distinct loans and can
  // be compared with the size of the payroll at the end.
  std::vector<char> reported(payroll.loans.size(), 0);
  const Worker* ending = nullptr;  // the worker whose stop prompt ended the program
  std::vector<pollfd> fds;
  std::vector<Worker*> polled;
  char chunk[64 * 1024];

  auto handle = [&](Worker& w, const Frame& frame) {
    std::size_t loan = 0;
    switch (frame.kind) {
      case FrameKind::result: {
        LoanResult r = decode_result(frame.payload, loan);
        // The range is checked first, as the index comes from the message and is used on the
        // vector right after.
        if (loan >= reported.size() || reported[loan] != 0)
          throw std::runtime_error(worker_name(w) + " reported loan " + std::to_string(loan + 1) +
                                   (loan >= reported.size() ? ", which is no loan of the run" : " a second time"));
        reported[loan] = 1;
        observer.loan_done(loan, std::move(r));
        ++received;
        break;
      }
      case FrameKind::question: {
        const std::string message = decode_question(frame.payload, loan);
        // Once the program is to end, a question from another worker is answered with the end too,
        // without asking the user again.
        const bool ends = end.ended || observer.stop_prompt(loan, message);
        answer(w, ends ? kAnswerEnd : kAnswerGoOn);
        // Only the first end is recorded, so the loan returned is the one whose prompt the user
        // answered.
        if (ends && !end.ended) {
          end = {true, loan};
          ending = &w;
        }
        break;
      }
      case FrameKind::failure:
      case FrameKind::locked:
      case FrameKind::refusal:
        // The text and its kind are set together, because the kind decides at the end which
        // exception carries the text.
        failure = worker_name(w) + ": " + std::string(frame.payload);
        failure_kind = frame.kind;
        break;
      default: throw std::runtime_error(worker_name(w) + " sent a message of no known kind");
    }
  };

  for (;;) {
    // Both lists are built anew each round from the open workers and in step, so that fds[k]
    // belongs to polled[k].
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
    // A poll broken off by a signal that is no interrupt leaves ready below 0: the loop below is
    // skipped and the next round polls again.
    if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    for (std::size_t k = 0; ready > 0 && k < fds.size(); ++k) {
      // poll reports a hang-up even though only POLLIN was asked for, so a closed pipe also comes
      // to the read, which then gives 0.
      if (fds[k].revents == 0) continue;
      Worker& w = *polled[k];
      const ssize_t n = read(w.from_worker, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Its end: a worker that stopped short of its share says why, or its status does.
        WorkerPool::reap(w);
        const bool ended_here = WIFEXITED(w.status) && WEXITSTATUS(w.status) == kWorkerEnded;
        const bool clean = WIFEXITED(w.status) && WEXITSTATUS(w.status) == kWorkerDone;
        // The worker's own refusal message, if it came, says more and is kept; this text stands in
        // only when there is no failure yet.
        if (WIFEXITED(w.status) && WEXITSTATUS(w.status) == kWorkerRefused) {
          if (failure.empty() && !end.ended) {
            failure = worker_name(w) + ": the module refused a call";
            failure_kind = FrameKind::refusal;
          }
          continue;
        }
        if (!clean && !ended_here && failure.empty() && !end.ended) {
          failure = worker_name(w) + " " + exit_text(w.status);
          // Only a death by signal is tied to a loan. Index 4 in a payroll of 10 is told as loan 5
          // of 10.
          if (const auto loan = pool.loan_in_hand(w); WIFSIGNALED(w.status) && loan && *loan < payroll.loans.size())
            failure += " during the call for loan " + std::to_string(*loan + 1) + " of " +
                       std::to_string(payroll.loans.size()) + " (" + loan_name(payroll.loans[*loan]) + ")";
        }
        continue;
      }
      // A read may stop in the middle of a frame: the whole frames are handled, and the rest stays
      // for the next read. The frames point into the buffer, so it is cut only after the last of
      // them is handled.
      w.buffer.append(chunk, static_cast<std::size_t>(n));
      std::size_t used = 0;
      while (auto frame = next_frame(w.buffer, used)) handle(w, *frame);
      w.buffer.erase(0, used);
    }
    // Once the program is to end, or a worker failed, the others' work is of no use.
    if (end.ended || !failure.empty()) {
      // The worker whose prompt ended the program has had its answer and is left to finish by
      // itself. After a failure there is no such worker, and each open one is killed.
      for (auto& w : workers)
        if (w.open && &w != ending) {
          kill(w.pid, SIGKILL);
          w.open = false;
        }
    }
    observer.tick();
  }
  pool.reap();
  // The user's end goes before a failure noted in the same run.
  if (end.ended) return end;
  if (!failure.empty() && failure_kind == FrameKind::locked) throw StoreLocked(failure);
  if (!failure.empty() && failure_kind == FrameKind::refusal) throw CallRefused(failure);
  if (!failure.empty()) throw std::runtime_error(failure);
  // Comes into play when no worker failed and yet some loan was never reported, which must not
  // pass for a full run.
  if (received != payroll.loans.size())
    throw std::runtime_error("the workers reported " + std::to_string(received) + " of " +
                             std::to_string(payroll.loans.size()) + " loans");
  return {};
}

}  // namespace cuopr::refhost
