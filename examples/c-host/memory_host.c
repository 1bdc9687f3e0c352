/*
 * Answers the module's host services from one loan held in memory and records what the module asks
 * for and does. The services reach the host through the table from memory_host_table, which is
 * bound once before any call. For each call memory_host_place comes first: it copies the loan's
 * records into static buffers, clears the outcome and opens the table LIB. The services then read
 * the loan through a shared pointer and work on those buffers, and the results are read before
 * memory_host_done closes the table. All state is static, so only one call can be under way at a
 * time.
 */
#include "memory_host.h"

#include <string.h>

#include "lib_statement.h"
#include "text_buffer.h"

/* The host's record buffers, at the reference host's sizes; one thread, so one of each. */
static struct {
  uint8_t msp[CUOPR_MSP_SIZE], cmp[CUOPR_CMP_SIZE], cpr[CUOPR_CPR_SIZE], tnm[CUOPR_TNM_SIZE];
  uint8_t hsl[CUOPR_HSL_SIZE], lib[CUOPR_LIB_SIZE], rru[CUOPR_RRU_SIZE], entry[CUOPR_TAB_N_SIZE];
} buffers;

/* Borrowed, not copied: the loan must stay alive and unchanged from memory_host_place until the
   call is over. The services use it without a test for NULL. */
static const loan* current = NULL;
static outcome recorded;
static text_buffer last_error, lib_file_error;
/* Set by lib_sql and read by lib_next, so that no row is fetched after a failed statement. */
static int statement_failed = 0;

/* Writes what fits of an answer and gives its whole length, as every text answer does. */
static uint32_t answer(const char* text, uint32_t size, char* out, uint32_t capacity) {
  /* With no buffer or a capacity of 0 only the length is given. A 12-byte text with a capacity of
     8 copies 8 bytes and still returns 12, which shows the caller that it was cut. No NUL is
     added. */
  if (out != NULL && capacity > 0) memcpy(out, text, size < capacity ? size : capacity);
  return size;
}

/* The pointer of an empty text is not used, so memcmp and the recording functions get a valid
   address even for size 0. */
static const char* data_of(const cuopr_text* t) { return t->size > 0 ? t->data : ""; }

static void record_call(const char* name, int count, const cuopr_text* const* texts) {
  /* Six is the largest count passed in, by leervsv. A service with more texts needs larger arrays
     here. */
  const char* data[6];
  uint32_t sizes[6];
  for (int i = 0; i < count; ++i) data[i] = data_of(texts[i]), sizes[i] = texts[i]->size;
  outcome_add_call(&recorded, name, count, data, sizes);
}

/* Gives the module the static buffer itself, so what the module writes there is what the other
   services and the recorded outcome later read. */
static uint8_t* CUOPR_CALL record(void* context, int32_t id, uint32_t* size) {
  (void)context;
  uint8_t* buffer = NULL;
  uint32_t whole = 0;
  switch (id) {
    case CUOPR_RECORD_MSP: buffer = buffers.msp, whole = sizeof buffers.msp; break;
    case CUOPR_RECORD_CMP: buffer = buffers.cmp, whole = sizeof buffers.cmp; break;
    case CUOPR_RECORD_CPR: buffer = buffers.cpr, whole = sizeof buffers.cpr; break;
    case CUOPR_RECORD_TNM: buffer = buffers.tnm, whole = sizeof buffers.tnm; break;
    case CUOPR_RECORD_HSL: buffer = buffers.hsl, whole = sizeof buffers.hsl; break;
    case CUOPR_RECORD_LIB: buffer = buffers.lib, whole = sizeof buffers.lib; break;
    case CUOPR_RECORD_RRU: buffer = buffers.rru, whole = sizeof buffers.rru; break;
    case CUOPR_RECORD_TAB_N: buffer = buffers.entry, whole = sizeof buffers.entry; break;
    default: break;
  }
  /* The loan may ask for a buffer handed over shorter, or not at all, to see the refusal. */
  const int32_t given = buffer != NULL ? current->given_size[id] : GIVEN_NONE;
  /* A given size can shorten a record but not stretch it: for a whole of 100 bytes, 40 hands over
     40 and 500 hands over 100. The cast is reached only after both negative markers are ruled out. */
  const uint32_t handed = given == GIVEN_NONE                               ? 0
                          : given == GIVEN_WHOLE || (uint32_t)given > whole ? whole
                                                                            : (uint32_t)given;
  if (size != NULL) *size = handed;
  return given == GIVEN_NONE ? NULL : buffer;
}

static uint32_t CUOPR_CALL varcptgen(void* context, const cuopr_text* concept_code, const cuopr_text* arg2,
                                     const cuopr_text* arg3, const cuopr_text* name, char* out, uint32_t capacity) {
  (void)context;
  const cuopr_text* texts[] = {concept_code, arg2, arg3, name};
  record_call("VARCPTGEN", 4, texts);
  const loan_text* value = NULL; /* the last listing counts */
  /* Runs to the end without a break, so a later listing replaces an earlier one. Trailing blanks
     do not matter in the concept code, but the name must match exactly. */
  for (size_t i = 0; i < current->variable_count; ++i) {
    const loan_variable* v = &current->variables[i];
    if (loan_same_code(v->concept_code.data, v->concept_code.size, data_of(concept_code), concept_code->size) &&
        v->name.size == name->size && memcmp(v->name.data, data_of(name), name->size) == 0)
      value = &v->value;
  }
  /* With no match the length is 0 and out is left untouched. The second and third arguments are
     recorded but play no part in the search. */
  return value ? answer(value->data, value->size, out, capacity) : 0;
}

static uint32_t CUOPR_CALL leervsv(void* context, const cuopr_text* name, const cuopr_text* description,
                                   const cuopr_text* value_type, const cuopr_text* default_value,
                                   const cuopr_text* text5, const cuopr_text* text6, char* out, uint32_t capacity) {
  (void)context;
  const cuopr_text* texts[] = {name, description, value_type, default_value, text5, text6};
  record_call("LEERVSV", 6, texts);
  const loan_text* value = NULL;
  for (size_t i = 0; i < current->system_variable_count; ++i) {
    const loan_system_variable* v = &current->system_variables[i];
    if (v->name.size == name->size && memcmp(v->name.data, data_of(name), name->size) == 0) value = &v->value;
  }
  /* The default is used only when the name is not listed; a variable listed with an empty value
     answers with empty text. */
  if (value == NULL) return answer(data_of(default_value), default_value->size, out, capacity);
  return answer(value->data, value->size, out, capacity);
}

static void CUOPR_CALL o_sldmsp(void* context, const cuopr_text* loan_number, const cuopr_text* concept_code,
                                double* balance) {
  (void)context;
  const cuopr_text* texts[] = {loan_number, concept_code};
  record_call("O_SLDMSP", 2, texts);
  *balance = 0.0;
  /* Amounts for the same code are not added up: the last one listed is the answer, and 0.0 remains
     when none matches. The loan number is only recorded. */
  for (size_t i = 0; i < current->balance_count; ++i) {
    const loan_balance* b = &current->balances[i];
    if (loan_same_code(b->concept_code.data, b->concept_code.size, data_of(concept_code), concept_code->size))
      *balance = b->amount;
  }
}

/* Counts the byte even when it no longer fits, so the length ends as that of the whole text. */
static void put_byte(char* out, uint32_t capacity, uint32_t* length, char c) {
  if (out != NULL && *length < capacity) out[*length] = c;
  ++*length;
}

/* A standard SQL string literal: the text in quotes, each quote inside doubled. */
static uint32_t CUOPR_CALL fnsqlfmt(void* context, const cuopr_text* value, char* out, uint32_t capacity) {
  (void)context;
  const cuopr_text* texts[] = {value};
  record_call("FNSQLFMT", 1, texts);
  uint32_t length = 0;
  put_byte(out, capacity, &length, '\'');
  for (uint32_t i = 0; i < value->size; ++i) {
    /* For O'B the result is 'O''B', 6 bytes. With a capacity of 4 the first four are written and 6
       is still returned. */
    if (value->data[i] == '\'') put_byte(out, capacity, &length, '\'');
    put_byte(out, capacity, &length, value->data[i]);
  }
  put_byte(out, capacity, &length, '\'');
  return length;
}

/* Returns 1 when the loan has no salary record, leaving the HSL buffer as it was, and 0 once the
   record is in place. */
static uint8_t CUOPR_CALL o_cnshsl(void* context) {
  (void)context;
  outcome_add_call(&recorded, "O_CNSHSL", 0, NULL, NULL);
  if (!current->has_salary) return 1;
  /* Clears what an earlier use left, so that only the base salary is other than zero. */
  memset(buffers.hsl, 0, sizeof buffers.hsl);
  cuopr_put_real(buffers.hsl + CUOPR_HSL_BASE_OFFSET, current->salary_base);
  return 0;
}

static void CUOPR_CALL lib_sql(void* context, const cuopr_text* statement) {
  (void)context;
  /* Recorded before it runs, so a statement that fails is in the outcome too. */
  outcome_add_text(&recorded.sql, data_of(statement), statement->size);
  /* Both texts are cleared first, so that after a statement that works the module does not read
     the errors of the one before. */
  text_clear(&last_error);
  text_clear(&lib_file_error);
  /* Passes the MSP buffer and not the loan's copy, so changes that the module made to MSP during
     the call are seen. */
  statement_failed = !lib_run(data_of(statement), statement->size, buffers.msp, &last_error, &lib_file_error);
  /* Makes sure that a failure never comes with an empty error text. */
  if (statement_failed && last_error.size == 0) text_append_string(&last_error, "statement failed");
}

static uint8_t CUOPR_CALL lib_next(void* context) {
  (void)context;
  /* The sense turns round here: lib_fetch gives 0 when there is no row, while this service returns
     0 for a row and 1 for the end or a failed statement. */
  return !statement_failed && lib_fetch(buffers.lib, sizeof buffers.lib) ? 0 : 1;
}

static uint32_t CUOPR_CALL last_error_text(void* context, char* out, uint32_t capacity) {
  (void)context;
  return answer(last_error.data, (uint32_t)last_error.size, out, capacity);
}

static uint32_t CUOPR_CALL lib_file_error_text(void* context, char* out, uint32_t capacity) {
  (void)context;
  return answer(lib_file_error.data, (uint32_t)lib_file_error.size, out, capacity);
}

static void CUOPR_CALL rru_append(void* context) {
  (void)context;
  /* Records the whole RRU buffer as it stands at this moment, whatever shorter size the loan had
     handed over for it. */
  outcome_add_trace(&recorded, buffers.rru, sizeof buffers.rru);
}

static void CUOPR_CALL tab_n_append(void* context) {
  (void)context;
  outcome_add_entry(&recorded, buffers.entry, sizeof buffers.entry);
}

static int32_t CUOPR_CALL stop_prompt(void* context, const cuopr_text* message) {
  (void)context;
  outcome_add_text(&recorded.stop_prompts, data_of(message), message->size);
  /* The prompt is recorded whichever way it is answered, but only the answer to end marks the
     outcome as ended. */
  if (!current->stop_answer_end) return CUOPR_STOP_GO_ON;
  recorded.ended = 1;
  return CUOPR_STOP_END;
}

static void CUOPR_CALL clipboard_set(void* context, const cuopr_text* text) {
  (void)context;
  outcome_add_text(&recorded.clipboard, data_of(text), text->size);
}

const cuopr_host_api* memory_host_table(void) {
  /* Static, so the pointer stays valid for as long as the table is bound. Calling again fills in
     the same values. */
  static cuopr_host_api table;
  table.version = CUOPR_HOST_API_VERSION;
  table.size = sizeof table;
  table.real_size = sizeof(double);
  table.long_size = sizeof(int32_t);
  table.context = NULL;
  table.record = record;
  table.varcptgen = varcptgen;
  table.leervsv = leervsv;
  table.o_sldmsp = o_sldmsp;
  table.fnsqlfmt = fnsqlfmt;
  table.o_cnshsl = o_cnshsl;
  table.lib_sql = lib_sql;
  table.lib_next = lib_next;
  table.last_error = last_error_text;
  table.lib_file_error = lib_file_error_text;
  table.rru_append = rru_append;
  table.tab_n_append = tab_n_append;
  table.stop_prompt = stop_prompt;
  table.clipboard_set = clipboard_set;
  table.refused = NULL; /* the host reads cuopr_host_last_refusal() after each call */
  table.note = NULL;
  return &table;
}

int memory_host_place(const loan* l) {
  current = l;
  /* Also empties HSL and LIB, which are not copied from the loan, so no row or salary of the
     previous loan remains. */
  memset(&buffers, 0, sizeof buffers);
  memcpy(buffers.msp, l->msp, sizeof buffers.msp);
  memcpy(buffers.cmp, l->cmp, sizeof buffers.cmp);
  memcpy(buffers.cpr, l->cpr, sizeof buffers.cpr);
  memcpy(buffers.tnm, l->tnm, sizeof buffers.tnm);
  memcpy(buffers.rru, l->rru, sizeof buffers.rru);
  memcpy(buffers.entry, l->queue_entry, sizeof buffers.entry);
  outcome_clear(&recorded);
  statement_failed = 0;
  /* 0 means that the table could not be made; main then neither enters the module nor calls
     memory_host_done. */
  return lib_open(l);
}

/* Points at the static outcome, which the next memory_host_place clears, so it has to be read or
   printed before then. */
const outcome* memory_host_outcome(void) { return &recorded; }

/* MSP as the call left it, including what the module wrote, and not the loan's input. */
const uint8_t* memory_host_msp(void) { return buffers.msp; }

void memory_host_done(void) { lib_close(); }
