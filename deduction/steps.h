// The step routines of the deduction procedure. Each works on the one working state and on
// the calling thread's current host records, which it looks up afresh when it starts. Each is
// built with notes and without (notes/step_notes.h); a call runs every step in the same build.
#pragma once

#include "deduction/working_state.h"
#include "notes/step_notes.h"

namespace cuopr {

template <Noting noting>
void installment_type_adjustment(WorkingState& state);
template <Noting noting>
void loan_movement_total(WorkingState& state);
template <Noting noting>
void interest_method_selection(WorkingState& state);
template <Noting noting>
void normal_interest(WorkingState& state);
template <Noting noting>
void elapsed_days_interest(WorkingState& state);
template <Noting noting>
void class_p_charge(WorkingState& state);
template <Noting noting>
void additional_charge(WorkingState& state);

}  // namespace cuopr
