// The worker processes of a run: each forked with its own connection to the store, host
// session and result queue. The workers take the loans in runs of consecutive loans from a
// counter that they share, each its next run as soon as it is done with one, so that a worker
// on a slower processor takes fewer. A worker reports each loan's result to the parent over a
// pipe and asks the parent at a stop prompt; it dies with the parent, and the parent kills and
// reaps whatever is left when it is done with them.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refhost/run/loan_runs.h"

namespace cuopr::refhost {

// How a worker ends, as its exit status: the numbers of the program's own exit statuses for
// the same ends (commands/exit_status.h), so that a worker's status reads as the program's.
inline constexpr int kWorkerDone = 0;
inline constexpr int kWorkerFailed = 1;   // it says why over its pipe, when it still can
inline constexpr int kWorkerEnded = 4;    // the user ended the program at a stop prompt
inline constexpr int kWorkerLocked = 7;   // a lock outlasted the lock wait
inline constexpr int kWorkerRefused = 9;  // the module refused a call

struct Worker {
  std::size_t number = 0;  // 1, 2, ... for messages
  pid_t pid = -1;
  int from_worker = -1;  // its reports
  int to_worker = -1;    // answers to its questions
  std::string buffer;
  bool open = false;
  bool reaped = false;
  int status = 0;
};

// "worker 2"
std::string worker_name(const Worker& w);
// "died of signal 11 (Segmentation fault)", "ended with status 1"
std::string exit_text(int status);

class WorkerPool {
public:
  // Starts min(jobs, loans) workers; throws std::runtime_error when one cannot be started.
  WorkerPool(const Payroll& payroll, ModuleEntry entry, const StoreAddress& store, const RunKeeps& keeps,
             unsigned jobs);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::vector<Worker>& workers() { return workers_; }
  // The loan whose call the worker began last, if any: where one that died was.
  std::optional<std::size_t> loan_in_hand(const Worker& w) const;
  void kill_all();
  // Closes every worker's pipes and waits for it to end.
  void reap();
  static void reap(Worker& w);

private:
  void start(const Payroll& payroll, ModuleEntry entry, const StoreAddress& store, const RunKeeps& keeps);
  std::vector<Worker> workers_;
  // In memory shared with the workers: the first loan of the next run, then for each worker
  // 1 + the loan whose call it began last (0 before its first).
  std::atomic<std::uint64_t>* shared_ = nullptr;
  std::size_t shared_count_ = 0;
  std::size_t run_length_ = 1;
};

}  // namespace cuopr::refhost
