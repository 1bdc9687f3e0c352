/* One loan as this host is told it: the fields of its records, what the routines answer, the
 * movements of the table LIB and the answer at a stop prompt. The host reads it from lines of
 * text (see README.md), one item a line, and places the records with cuopr/records.h. */
#ifndef CUOPR_EXAMPLE_LOAN_H
#define CUOPR_EXAMPLE_LOAN_H

#include <stddef.h>
#include <stdint.h>

#include "cuopr/host_api.h" /* the record ids */
#include "cuopr/records.h"

typedef struct loan_text {
  char* data;
  uint32_t size;
} loan_text;

typedef struct loan_variable {
  loan_text concept_code; /* without trailing blanks */
  loan_text name;
  loan_text value;
} loan_variable;

typedef struct loan_system_variable {
  loan_text name;
  loan_text value;
} loan_system_variable;

typedef struct loan_balance {
  loan_text concept_code; /* without trailing blanks */
  double amount;
} loan_balance;

typedef struct loan_movement {
  loan_text employee, loan_number, date, mark; /* date "YYYY-MM-DD", empty for none */
  double valor, abono;
} loan_movement;

/* What the host hands over for a record: its own buffer, a shorter part of it, or none. */
enum { GIVEN_WHOLE = -1, GIVEN_NONE = -2 };

typedef struct loan {
  uint8_t msp[CUOPR_MSP_SIZE], cmp[CUOPR_CMP_SIZE], cpr[CUOPR_CPR_SIZE], tnm[CUOPR_TNM_SIZE];
  uint8_t queue_entry[CUOPR_TAB_N_SIZE], rru[CUOPR_RRU_SIZE]; /* what the buffers hold before the call */
  int has_salary;
  double salary_base;
  loan_variable* variables;
  size_t variable_count;
  loan_system_variable* system_variables;
  size_t system_variable_count;
  loan_balance* balances;
  size_t balance_count;
  int has_lib; /* 0: the table LIB does not exist */
  loan_movement* movements;
  size_t movement_count;
  int stop_answer_end;
  int32_t given_size[CUOPR_RECORD_TAB_N + 1]; /* by record id: GIVEN_WHOLE, GIVEN_NONE or a size */
} loan;

/* An empty loan: records of zeros, no salary record, an empty table LIB. */
void loan_init(loan* l);
void loan_free(loan* l);

enum loan_line { LOAN_LINE_READ, LOAN_LINE_CALL, LOAN_LINE_BAD };

/* Reads one line (without its line break) into the loan. LOAN_LINE_CALL: the loan is complete
 * and its call is due. LOAN_LINE_BAD: the line is wrong, said in error. */
enum loan_line loan_read_line(loan* l, char* line, size_t size, char* error, size_t error_size);

/* "abc" and "abc  " are one concept code. */
int loan_same_code(const char* a, size_t a_size, const char* b, size_t b_size);

#endif
