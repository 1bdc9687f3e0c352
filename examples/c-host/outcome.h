/* What one call did, written as one line of JSON in the form of cuopr-host run-case: the rows
 * and the whole entries appended to GLO:TAB_N, the trace, MSP:F_Ult_Int and MSP:Per_I after
 * the call, every routine call with its texts, the statements, stop prompts, clipboard texts,
 * whether the program was ended, and the refusal. Texts that are no UTF-8 are written as
 * {"hex": "..."}, as cuopr-host writes them. */
#ifndef CUOPR_EXAMPLE_OUTCOME_H
#define CUOPR_EXAMPLE_OUTCOME_H

#include <stdint.h>
#include <stdio.h>

#include "text_buffer.h"

typedef struct outcome {
  /* The items of each array, written as they come, separated by commas. */
  text_buffer rows, queue_entries, trace, calls, sql, stop_prompts, clipboard;
  int ended;
} outcome;

void outcome_clear(outcome* o);
void outcome_free(outcome* o);

/* An entry appended to GLO:TAB_N (the whole entry buffer) and an RRU record. */
void outcome_add_entry(outcome* o, const uint8_t* entry, uint32_t size);
void outcome_add_trace(outcome* o, const uint8_t* record, uint32_t size);
/* A routine call: its name and its texts as passed. */
void outcome_add_call(outcome* o, const char* name, int text_count, const char* const* texts, const uint32_t* sizes);
/* One text to one of the arrays of texts (sql, stop_prompts, clipboard). */
void outcome_add_text(text_buffer* array, const char* text, uint32_t size);

/* Writes the outcome and a line break; msp is the MSP buffer after the call. 0 when the write
 * failed. */
int outcome_print(FILE* out, const outcome* o, const uint8_t* msp, int32_t refusal, const char* refusal_message);

#endif
