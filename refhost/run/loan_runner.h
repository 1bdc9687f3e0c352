// Liquidates loans one by one in the calling process: places each loan's records in the
// thread's buffers, calls the module's export and takes what the call appended to the
// result queue and to RRU. One runner per process, one call at a time: the queue's entry
// buffer is one for the process.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "refhost/session/host_session.h"
#include "refhost/session/module_loader.h"
#include "refhost/store/loan_result.h"
#include "refhost/store/payroll.h"

namespace cuopr::refhost {

// The module refused the call of a loan (its refusal code and message in what()): the run
// cannot go on, since every later call would be refused the same way.
class CallRefused : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Answers the stop prompt raised during a loan: true ends the program.
using StopDecision = std::function<bool(std::size_t loan, std::string_view message)>;

class LoanRunner {
public:
  LoanRunner(const Payroll& payroll, ModuleEntry entry, HostAnswers& answers, StopDecision decide);
  ~LoanRunner();
  LoanRunner(const LoanRunner&) = delete;
  LoanRunner& operator=(const LoanRunner&) = delete;

  // Tells the routines' source that the loans [first, end) come next.
  void expect(std::size_t first, std::size_t end);
  // From now on each result holds the module's notes of its call.
  void keep_notes() { session_.keep_notes(); }

  // Nothing when the user ended the program at a stop prompt during the call.
  std::optional<LoanResult> run(std::size_t loan);

private:
  const Payroll& payroll_;
  ModuleEntry entry_;
  StopDecision decide_;
  HostSession session_;
  std::unique_ptr<HostSession::Binding> binding_;
  std::size_t current_ = 0;
  LoanResult* collecting_ = nullptr;
  HostAnswers& answers_;
};

}  // namespace cuopr::refhost
