/*
 * Makes one call of the module for one loan: places the loan's records in the thread's buffers,
 * calls the entry and gathers what the call left into a LoanResult. The session's callbacks, set
 * once in the constructor, reach the current call through current_ and collecting_, which run()
 * sets before the entry. The session asks its questions through noted_, so that the last balance
 * answered can be read after the call.
 */
#include "refhost/run/loan_runner.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "host/host_records.h"
#include "refhost/session/queue_row.h"

namespace cuopr::refhost {

LoanRunner::LoanRunner(const Payroll& payroll, ModuleEntry entry, HostAnswers& answers, StopDecision decide)
    : payroll_(payroll),
      entry_(entry),
      decide_(std::move(decide)),
      noted_(answers),
      session_(noted_),
      answers_(answers) {
  // A whole period makes many calls: the calls are not kept, the trace goes to the result.
  session_.record_calls = false;
  session_.trace_sink = [this](const std::uint8_t* record, std::uint32_t size) {
    // A size above the width of Texto is cut to it; a shorter record is taken at its own size.
    const std::size_t width = std::min<std::size_t>(size, rru::Texto.width);
    collecting_->trace.emplace_back(reinterpret_cast<const char*>(record), width);
  };
  session_.stop_prompt_answer = [this](std::string_view message) { return decide_(current_, message); };
  binding_ = std::make_unique<HostSession::Binding>(session_);
}

LoanRunner::~LoanRunner() = default;

// With first 4 and end 7 the loans at 4, 5 and 6 are announced, in the order in which run() is to
// take them; first must not be above end.
void LoanRunner::expect(std::size_t first, std::size_t end) {
  std::vector<ExpectedLoan> loans;
  loans.reserve(end - first);
  for (std::size_t i = first; i < end; ++i) {
    const Loan& loan = payroll_.loans[i];
    // The record view wants a pointer to bytes it could change, but here it only reads the
    // concept.
    const CmpRecord cmp{
        {const_cast<std::uint8_t*>(payroll_.concept_sets[loan.concept_set].cmp.data()), CUOPR_CMP_SIZE}};
    loans.push_back({loan.employee, loan.number, clip(cmp.CPTO_K())});
  }
  answers_.expect_loans(loans);
}

std::optional<LoanResult> LoanRunner::run(std::size_t index) {
  const Loan& loan = payroll_.loans[index];
  ThreadRecords& r = thread_records();
  r.msp = loan.msp;
  r.cmp = payroll_.concept_sets[loan.concept_set].cmp;
  r.cpr = payroll_.period.cpr;
  r.tnm = payroll_.period.tnm;
  // The routines fill these during the call; nothing of the loan before may show through.
  r.hsl.fill(0);
  r.lib.fill(0);

  // The session and noted_ outlive a call: without these resets, rows, a failure or a balance of
  // the loan before would count for this one.
  session_.recorded.clear();
  session_.failure = nullptr;
  noted_.last.reset();

  LoanResult result;
  current_ = index;
  collecting_ = &result;
  entry_();
  collecting_ = nullptr;
  // A failure kept by the session goes before a refusal, and both before a user's end, which drops
  // whatever the call had queued.
  if (session_.failure) std::rethrow_exception(session_.failure);
  if (const std::int32_t refusal = cuopr_host_last_refusal(); refusal != CUOPR_REFUSAL_NONE)
    throw CallRefused("the module refused the call of loan " + std::to_string(index + 1) + " (" + loan_name(loan) +
                      "), refusal " + std::to_string(refusal) + ": " + cuopr_host_refusal_message(refusal));
  if (session_.recorded.ended) return std::nullopt;

  result.rows.reserve(session_.recorded.queue.size());
  for (const auto& entry : session_.recorded.queue) result.rows.push_back(row_of_entry(entry));
  result.clipboard = std::move(session_.recorded.clipboard);
  result.notes = std::move(session_.recorded.notes);
  result.unreadable_notes = static_cast<std::uint32_t>(session_.recorded.unreadable_notes);
  // Compares the buffer after the call with the payroll's untouched record; only a change in the
  // last interest date or in Per_I counts as filled.
  const RecordBytes after{r.msp.data(), CUOPR_MSP_SIZE};
  const RecordBytes before{const_cast<std::uint8_t*>(loan.msp.data()), CUOPR_MSP_SIZE};
  result.f_ult_int = read_date_bytes(after, msp::F_Ult_Int);
  result.per_i = read_long(after, msp::Per_I);
  result.msp_filled =
      result.f_ult_int != read_date_bytes(before, msp::F_Ult_Int) || result.per_i != read_long(before, msp::Per_I);
  // The balance that the capital installment was held to: the module fetches it last for it.
  result.balance = noted_.last;
  // HSL was zeroed before the call, so this cannot be the base of an earlier loan.
  result.salary_base = read_real(RecordBytes{r.hsl.data(), CUOPR_HSL_SIZE}, hsl::Base);
  return result;
}

}  // namespace cuopr::refhost
