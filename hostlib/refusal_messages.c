/* The messages of the refusals of a call, one for each code of cuopr/host_api.h. */
#define CUOPR_HOSTLIB_BUILD
#include "cuopr/host_api.h"

/* Indexed by record id. */
static const char* const no_record[] = {
    NULL,
    "the host gave no MSP record buffer: record(CUOPR_RECORD_MSP) answered NULL",
    "the host gave no CMP record buffer: record(CUOPR_RECORD_CMP) answered NULL",
    "the host gave no CPR record buffer: record(CUOPR_RECORD_CPR) answered NULL",
    "the host gave no TNM record buffer: record(CUOPR_RECORD_TNM) answered NULL",
    "the host gave no HSL record buffer: record(CUOPR_RECORD_HSL) answered NULL",
    "the host gave no LIB record buffer: record(CUOPR_RECORD_LIB) answered NULL",
    "the host gave no RRU record buffer: record(CUOPR_RECORD_RRU) answered NULL (a host that keeps no trace "
    "gives a scratch buffer)",
    "the host gave no entry buffer of GLO:TAB_N: record(CUOPR_RECORD_TAB_N) answered NULL",
};

/* The # operator turns its argument into text unexpanded, so DIGITS_OF passes through a second
   macro to have the argument replaced by its definition first. Called directly, TEXT_OF would give
   the constant's name instead of its digits. */
#define TEXT_OF(value) #value
#define DIGITS_OF(value) TEXT_OF(value)
/* Builds one literal by joining adjacent ones, so buffer must itself be a string literal. #minimum
   keeps the constant's name and DIGITS_OF gives its definition: a minimum defined as 40 would read
   "NAME (40 bytes)". */
#define SHORTER_THAN(buffer, minimum) \
  "the " buffer " is shorter than " #minimum " (" DIGITS_OF(minimum) " bytes), the end of the last field " \
  "the module touches"

/* Indexed by record id like no_record. RECORD_COUNT is taken from no_record but bounds this table
   too, so a new record needs its entry in both, at the same position. */
static const char* const short_record[] = {
    NULL,
    SHORTER_THAN("MSP record buffer", CUOPR_MSP_MIN_SIZE),
    SHORTER_THAN("CMP record buffer", CUOPR_CMP_MIN_SIZE),
    SHORTER_THAN("CPR record buffer", CUOPR_CPR_MIN_SIZE),
    SHORTER_THAN("TNM record buffer", CUOPR_TNM_MIN_SIZE),
    SHORTER_THAN("HSL record buffer", CUOPR_HSL_MIN_SIZE),
    SHORTER_THAN("LIB record buffer", CUOPR_LIB_MIN_SIZE),
    SHORTER_THAN("RRU record buffer", CUOPR_RRU_MIN_SIZE),
    SHORTER_THAN("entry buffer of GLO:TAB_N", CUOPR_TAB_N_MIN_SIZE),
};

/* Counts the unused slot 0 as well: 9 for the eight records. The cast keeps the range tests on
   code in signed arithmetic. */
#define RECORD_COUNT ((int32_t)(sizeof no_record / sizeof no_record[0]))

/* The answer is a string literal or a table entry, never NULL, so refuse() can hand it to the
   host's `refused` entry as it is. The caller must not free it. */
const char* CUOPR_CALL cuopr_host_refusal_message(int32_t code) {
  switch (code) {
    case CUOPR_REFUSAL_NONE: return "the call ran";
    case CUOPR_REFUSED_NOT_BOUND:
      return "no host table is bound: call cuopr_host_bind before CUOPR@F (with the copy of cuoprhost that the "
             "module imports)";
    /* The table refusals come from the check that is repeated at every call. Binding ran the same
       check, so a failure here means that the table changed in between. */
    case CUOPR_REFUSED_TABLE_VERSION:
      return "the bound host table can no longer be used: its version or size was changed after it was bound";
    case CUOPR_REFUSED_NUMERIC_TYPES:
      return "the bound host table can no longer be used: its real_size or long_size was changed after it was "
             "bound";
    case CUOPR_REFUSED_EMPTY_ENTRY:
      return "the bound host table can no longer be used: an entry that its version requires was set to NULL";
    /* Also given to a call that starts while a table is being bound. */
    case CUOPR_REFUSED_BUSY:
      return "a call of CUOPR@F is running already, on another thread or further up this thread (a call from "
             "inside a host routine): one call at a time in the process";
    case CUOPR_REFUSED_NO_MEMORY: return "the working state of the call could not be allocated";
    default: break;
  }
  /* A record refusal is its base plus the record id: base + 3 picks the CPR text. The strict lower
     bound keeps the bare base away from the NULL in slot 0, and base + 9 is already outside. */
  if (code > CUOPR_REFUSED_NO_RECORD && code < CUOPR_REFUSED_NO_RECORD + RECORD_COUNT)
    return no_record[code - CUOPR_REFUSED_NO_RECORD];
  if (code > CUOPR_REFUSED_SHORT_RECORD && code < CUOPR_REFUSED_SHORT_RECORD + RECORD_COUNT)
    return short_record[code - CUOPR_REFUSED_SHORT_RECORD];
  return "unknown refusal code";
}

/* Slots follow the record ids, as in the message tables. The prefix must be a string literal,
   since it is joined to each name. */
#define RECORD_REFUSAL_NAMES(prefix)                                                          \
  {                                                                                           \
    NULL, prefix "+CUOPR_RECORD_MSP", prefix "+CUOPR_RECORD_CMP", prefix "+CUOPR_RECORD_CPR", \
        prefix "+CUOPR_RECORD_TNM", prefix "+CUOPR_RECORD_HSL", prefix "+CUOPR_RECORD_LIB",   \
        prefix "+CUOPR_RECORD_RRU", prefix "+CUOPR_RECORD_TAB_N"                              \
  }

static const char* const no_record_names[] = RECORD_REFUSAL_NAMES("CUOPR_REFUSED_NO_RECORD");
static const char* const short_record_names[] = RECORD_REFUSAL_NAMES("CUOPR_REFUSED_SHORT_RECORD");

/* Compares the number of slots only; the order of the names has to be kept by hand. */
_Static_assert(sizeof no_record_names == sizeof no_record && sizeof short_record_names == sizeof no_record,
               "a name for every record id");

/* Unlike the message function, this gives NULL for an unknown code, so test the result before
   printing it. A new plain code needs a case in both switches. */
const char* CUOPR_CALL cuopr_host_refusal_name(int32_t code) {
  switch (code) {
    case CUOPR_REFUSAL_NONE: return "CUOPR_REFUSAL_NONE";
    case CUOPR_REFUSED_NOT_BOUND: return "CUOPR_REFUSED_NOT_BOUND";
    case CUOPR_REFUSED_TABLE_VERSION: return "CUOPR_REFUSED_TABLE_VERSION";
    case CUOPR_REFUSED_NUMERIC_TYPES: return "CUOPR_REFUSED_NUMERIC_TYPES";
    case CUOPR_REFUSED_EMPTY_ENTRY: return "CUOPR_REFUSED_EMPTY_ENTRY";
    case CUOPR_REFUSED_BUSY: return "CUOPR_REFUSED_BUSY";
    case CUOPR_REFUSED_NO_MEMORY: return "CUOPR_REFUSED_NO_MEMORY";
    default: break;
  }
  /* Same bounds as for the messages, so that a code has a record name exactly when it has a record
     message. */
  if (code > CUOPR_REFUSED_NO_RECORD && code < CUOPR_REFUSED_NO_RECORD + RECORD_COUNT)
    return no_record_names[code - CUOPR_REFUSED_NO_RECORD];
  if (code > CUOPR_REFUSED_SHORT_RECORD && code < CUOPR_REFUSED_SHORT_RECORD + RECORD_COUNT)
    return short_record_names[code - CUOPR_REFUSED_SHORT_RECORD];
  return NULL;
}
