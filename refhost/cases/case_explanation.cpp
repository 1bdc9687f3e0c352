/*
 * Builds the explanation of a case's call from its input record and its outcome.
 */
#include "refhost/cases/case_explanation.h"

#include "host/host_records.h"

namespace cuopr::refhost {

void keep_notes(HostSession& session) { session.keep_notes(); }

LoanExplanation explanation_of_case(const Case& c, Outcome& outcome) {
  // MspRecord is built over writable bytes, hence the cast; the record is only read here.
  const MspRecord msp{{const_cast<std::uint8_t*>(c.msp.data()), static_cast<std::uint32_t>(c.msp.size())}};
  LoanExplanation e;
  e.employee = std::string(msp.EMPLEADO());
  e.loan = std::string(msp.N_PRESTAMO());
  e.rows = outcome.rows;
  // Moved, not copied, so a second explanation from the same outcome has no notes.
  e.own_notes = std::move(outcome.recorded.notes);
  e.notes = e.own_notes;
  e.unreadable_notes = outcome.recorded.unreadable_notes;
  e.refusal = outcome.refusal;
  e.ended = outcome.recorded.ended;
  // A moved-from container has no specified content; this makes it empty.
  outcome.recorded.notes.clear();
  return e;
}

std::string explanation_line_of_case(const Case& c, Outcome& outcome) {
  return explanation_json_text(explanation_of_case(c, outcome));
}

}  // namespace cuopr::refhost
