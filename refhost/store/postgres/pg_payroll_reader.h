// Reads a payroll period from a PostgreSQL database of the host's schema, in the transaction
// of the connection (one snapshot): the period (CPR) and its payroll type (TNM), the loans
// (MSP, in the byte order of EMPLEADO, N_PRESTAMO) and their concept sets (CMP), each placed
// in the layout of its record, and checks every row and column that the run will read.
// The rows that the routines and the statement on LIB read for the loans (HSL, BALANCES, LIB)
// are checked on the server: only the rows with a fault come back, in ctid order, and the
// loans that read them are found among the payroll's. Two rows of one key in a table whose
// key no unique index keeps are a fault as well. Faults are collected, never thrown.
#pragma once

#include <vector>

#include "refhost/store/postgres/pg_connection.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {

// Throws when a table cannot be read at all.
PayrollRead pg_read_payroll(PgConnection& c, const PayrollScope& scope);

// `lib_present`: without a table LIB the statement fails in the run, where the stop prompt
// decides.
void pg_check_related_rows(PgConnection& c, const PayrollScope& scope, const Payroll& payroll,
                           std::vector<DataFault>& faults, bool lib_present);

}  // namespace cuopr::refhost
