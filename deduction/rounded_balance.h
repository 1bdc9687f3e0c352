// The balance of the interest and class-P steps: the loan's balance for the capital concept
// less CMP:AjusteSld, rounded to whole units.
#pragma once

#include "deduction/arithmetic.h"
#include "host/host_records.h"
#include "host/host_routines.h"
#include "notes/step_notes.h"

namespace cuopr {

// Gives the balance as O_SLDMSP answered it in `answered`.
template <Noting noting>
double rounded_balance(const cuopr_host_api& host, const MspRecord& msp, const CmpRecord& cmp,
                       const StepNotes<noting>& note, double& answered) {
  const std::string_view cpto_k = cmp.CPTO_K();
  answered = O_SLDMSP(host, msp.N_PRESTAMO(), cpto_k);
  note.balance(cpto_k, answered);
  const double adjustment = cmp.AjusteSld();
  note.real("CMP:AjusteSld", adjustment);
  const double unrounded = answered - adjustment;
  note.real("unrounded_balance", unrounded);
  const double rounded = round_whole(unrounded);
  note.real("SldTtl$", rounded);
  return rounded;
}

}  // namespace cuopr
