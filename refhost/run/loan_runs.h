// Runs all loans of a payroll in N worker processes (one with --jobs 1) that take the loans in
// runs of consecutive loans as each is free, each with its own connection to the store, host
// session and result queue (so that the module never runs on two threads of one process). The
// module runs in a worker even when there is one: a module that crashes takes its worker down,
// not the program, which reports it with the loan and cleans up after it. The parent hears of
// every loan through a RunObserver, in any order; stop prompts of the workers are asked in the
// parent, one at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "refhost/run/loan_products.h"
#include "refhost/run/loan_runner.h"
#include "refhost/session/module_loader.h"
#include "refhost/store/payroll.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

class RunObserver {
public:
  virtual ~RunObserver() = default;
  virtual void loan_done(std::size_t loan, LoanResult result) = 0;
  // A stop prompt during the loan; true ends the program. Must not throw.
  virtual bool stop_prompt(std::size_t loan, std::string_view message) = 0;
  // Now and then, also while nothing comes in.
  virtual void tick() = 0;
};

struct RunEnd {
  bool ended = false;    // the user ended the program at a stop prompt
  std::size_t loan = 0;  // the loan at which it ended
};

// What a run keeps of each loan beyond its rows, trace and clipboard.
struct RunKeeps {
  bool notes = false;  // the module's notes, to explain the loans
  // What the command makes of each loan in the worker (side by side) from the notes, which
  // are then dropped unless `notes` keeps them.
  std::vector<LoanProduct> products;
};

// Throws CallRefused when the module refused a call, std::runtime_error when a worker or the
// database fails (StoreLocked when a lock on it outlasted the lock wait), Interrupted on a
// signal.
RunEnd run_in_workers(const Payroll& payroll, ModuleEntry entry, const StoreAddress& store, const RunKeeps& keeps,
                      unsigned jobs, RunObserver& observer);

}  // namespace cuopr::refhost
