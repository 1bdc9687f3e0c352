// The deduction procedure behind the export CUOPR@F: for the current loan and payroll period
// it works out the capital installment, the interest (or class-P amount) and the additional
// charge, and appends each that is greater than 0.0 to GLO:TAB_N, in that order.
#pragma once

#include "cuopr/host_api.h"
#include "host/call_check.h"

namespace cuopr {

// With the records that the call found when it started (check_call). Returns false, having
// done nothing, when the working state cannot be allocated.
bool run_deduction_procedure(const cuopr_host_api& host, const CallRecords& records);

}  // namespace cuopr
