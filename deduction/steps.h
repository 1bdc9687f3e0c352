// The step routines of the deduction procedure. Each works on the one working state and on
// the calling thread's current host records, which it looks up afresh when it starts.
#pragma once

#include "deduction/working_state.h"

namespace cuopr {

void installment_type_adjustment(WorkingState& state);
void loan_movement_total(WorkingState& state);
void interest_method_selection(WorkingState& state);
void normal_interest(WorkingState& state);
void elapsed_days_interest(WorkingState& state);
void class_p_charge(WorkingState& state);
void additional_charge(WorkingState& state);

}  // namespace cuopr
