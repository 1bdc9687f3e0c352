/* The host's side of the host table: its record buffers, the routines answering from the loan
 * in memory, the statement on LIB (lib_statement.h), and what the call did (outcome.h). */
#ifndef CUOPR_EXAMPLE_MEMORY_HOST_H
#define CUOPR_EXAMPLE_MEMORY_HOST_H

#include "cuopr/host_api.h"
#include "loan.h"
#include "outcome.h"

/* The host table, its entries filled in, ready for cuopr_host_bind(). */
const cuopr_host_api* memory_host_table(void);

/* Places the loan's records in the host's buffers and makes its table LIB, before the call;
 * 0 when the table could not be made. */
int memory_host_place(const loan* l);

/* What the call did, and the MSP buffer after it; valid until the next memory_host_place. */
const outcome* memory_host_outcome(void);
const uint8_t* memory_host_msp(void);

/* Ends the loan's table LIB. */
void memory_host_done(void);

#endif
