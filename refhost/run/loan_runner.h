// Liquidates loans one by one in the calling process: places each loan's records in the
// thread's buffers, calls the module's export and takes what the call appended to the
// result queue and to RRU. One runner per process, one call at a time: the queue's entry
// buffer is one for the process.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // The routines' answers as they are, noting the last balance that O_SLDMSP answered: what
  // the loan's capital installment is held against.
  class BalanceNote : public HostAnswers {
  public:
    explicit BalanceNote(HostAnswers& answers) : answers_(answers) {}
    void expect_loans(const std::vector<ExpectedLoan>& loans) override { answers_.expect_loans(loans); }
    std::optional<double> salary_base(std::string_view employee) override { return answers_.salary_base(employee); }
    std::string variable(std::string_view concept_code, std::string_view name) override {
      return answers_.variable(concept_code, name);
    }
    std::optional<std::string> system_variable(std::string_view name) override {
      return answers_.system_variable(name);
    }
    double balance(std::string_view employee, std::string_view loan, std::string_view concept_code) override {
      const double balance = answers_.balance(employee, loan, concept_code);
      last = balance;
      return balance;
    }
    bool lib_execute(std::string_view statement, std::string& error, std::string& driver_error) override {
      return answers_.lib_execute(statement, error, driver_error);
    }
    bool lib_fetch(std::uint8_t* lib_buffer, std::uint32_t size) override {
      return answers_.lib_fetch(lib_buffer, size);
    }
    std::optional<double> last;

  private:
    HostAnswers& answers_;
  };

  const Payroll& payroll_;
  ModuleEntry entry_;
  StopDecision decide_;
  BalanceNote noted_;
  HostSession session_;
  std::unique_ptr<HostSession::Binding> binding_;
  std::size_t current_ = 0;
  LoanResult* collecting_ = nullptr;
  HostAnswers& answers_;
};

}  // namespace cuopr::refhost
