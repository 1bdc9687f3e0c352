// Reads the payroll of a run and checks every row that it will read; reports each fault on
// standard error. With skip_invalid the loans that a fault bars are left out, listed, and
// handed back in left_out.
#pragma once

#include <vector>

#include "refhost/run/run_source.h"
#include "refhost/store/payroll.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

// From the run's store. False when the run cannot go on (bad data, or a file that is not a
// database of the schema). Throws std::runtime_error when the database cannot be read at all
// (StoreLocked when it stays locked).
bool read_checked_payroll(const RunSource& source, Store& store, Payroll& payroll, std::vector<Loan>& left_out);

}  // namespace cuopr::refhost
