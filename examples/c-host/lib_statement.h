/* The table LIB of the loan's movements, and the statement on it that the module hands over:
 * run on SQLite (lib_sqlite.c), or, where there is no SQLite, answered from the loan in memory
 * (lib_memory.c: the movements of the current employee and loan in FECHA order, no date
 * first, as the statement asks; the statement itself is not read). */
#ifndef CUOPR_EXAMPLE_LIB_STATEMENT_H
#define CUOPR_EXAMPLE_LIB_STATEMENT_H

#include <stdint.h>

#include "loan.h"
#include "text_buffer.h"

/* Makes the table of the loan's movements; 0 when it could not be made (said on stderr). */
int lib_open(const loan* l);
void lib_close(void);

/* Runs a statement on the table; msp is the current MSP record. 0 when it failed, with the
 * error text and the file driver's error text. */
int lib_run(const char* statement, uint32_t size, const uint8_t* msp, text_buffer* error, text_buffer* driver_error);

/* Places the next row of the statement in the LIB buffer; 0 when there is none. */
int lib_fetch(uint8_t* lib_buffer, uint32_t size);

#endif
