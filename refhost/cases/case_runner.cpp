/*
 * Makes one module call from a case: fills the thread's records, readies a session, binds it for
 * the call alone and turns what the session recorded and what the records then hold into an
 * Outcome.
 */
#include "refhost/cases/case_runner.h"

#include <algorithm>

#include "host/host_records.h"

namespace cuopr::refhost {

Outcome run_case_with(const Case& c, HostAnswers& answers, ModuleEntry entry, const SessionSetup& setup) {
  ThreadRecords& records = thread_records();
  // Starts from fresh records, so that nothing an earlier call left on this thread reaches this
  // one.
  records = ThreadRecords{};
  std::copy(c.msp.begin(), c.msp.end(), records.msp.begin());
  std::copy(c.cmp.begin(), c.cmp.end(), records.cmp.begin());
  std::copy(c.cpr.begin(), c.cpr.end(), records.cpr.begin());
  std::copy(c.tnm.begin(), c.tnm.end(), records.tnm.begin());
  std::copy(c.rru.begin(), c.rru.end(), records.rru.begin());

  HostSession session(answers);
  session.record_sizes = c.record_sizes;
  std::copy(c.queue_entry.begin(), c.queue_entry.end(), session.entry_buffer.begin());
  const bool end = c.stop_answer_end;
  session.stop_prompt_answer = [end](std::string_view) { return end; };
  if (setup) setup(session);
  {
    HostSession::Binding binding(session);
    entry();
  }
  // A failure kept in the session is thrown on only here, after the binding has ended and before
  // any outcome is made.
  if (session.failure) std::rethrow_exception(session.failure);

  Outcome o;
  for (const auto& e : session.recorded.queue) o.rows.push_back(row_of_entry(e));
  o.recorded = std::move(session.recorded);
  const RecordBytes msp_record{records.msp.data(), CUOPR_MSP_SIZE};
  o.f_ult_int = read_date_bytes(msp_record, msp::F_Ult_Int);
  o.per_i = read_long(msp_record, msp::Per_I);
  o.refusal = cuopr_host_last_refusal();
  return o;
}

}  // namespace cuopr::refhost
