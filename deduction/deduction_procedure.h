// The deduction procedure behind the export CUOPR@F: for the current loan and payroll period
// it works out the capital installment, the interest (or class-P amount) and the additional
// charge, and appends each that is greater than 0.0 to GLO:TAB_N, in that order.
#pragma once

#include "cuopr/host_api.h"

namespace cuopr {

void run_deduction_procedure(const cuopr_host_api& host);

}  // namespace cuopr
