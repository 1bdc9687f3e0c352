// Reads a payroll period from the host's database: the period (CPR) and its payroll type
// (TNM), the loans (MSP, in the order EMPLEADO, N_PRESTAMO) and their concept sets (CMP),
// each placed in the layout of its record, and checks every row and column that the run
// will read. Faults are collected, never thrown: one run reports them all.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "refhost/store/sqlite/database.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

// Every loan of the database, or only the employee's. With `parts` above 1, that many
// connections to db_path read the loans side by side; the payroll and its faults are the same.
// Throws std::runtime_error when a table that the run needs cannot be read at all.
PayrollRead read_payroll(Database& db, const std::string& db_path, const std::string& period,
                         const std::optional<std::string>& employee, unsigned parts);

// The rows that the host routines and the statement on LIB will read for these loans: the
// settings (check_settings_rows), the salary records (HSL), the balances of their capital
// concepts (BALANCES) and their movements (LIB), and the keys of HSL and BALANCES that more
// than one row holds where the table does not keep its key unique. A LIB table that the
// statement cannot read is left to the run, where the statement fails and the stop prompt
// decides. `parts` connections read the tables side by side; the faults come in the same order.
void check_related_rows(Database& db, const std::string& db_path, const Payroll& payroll,
                        std::vector<DataFault>& faults, unsigned parts);

// The settings that the module reads for these loans: two rows of VARIABLES with the
// (CONCEPTO, NOMBRE) of a variable of a loan's capital or interest concept, two rows of
// SYSTEM_VARIABLES for the system variable or its VALOR NULL. Keys compare byte for byte, as
// the routines look them up.
void check_settings_rows(Database& db, const Payroll& payroll, std::vector<DataFault>& faults);

}  // namespace cuopr::refhost
