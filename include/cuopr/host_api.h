/*
 * cuopr/host_api.h: the services that a host offers the CUOPR deduction module.
 *
 * The module exports one procedure, CUOPR@F, with no arguments and no result. Everything it
 * reads or changes of the host goes through the table below, which the host hands to the
 * host-side library (cuoprhost) with cuopr_host_bind() before it calls the procedure. The
 * table is plain C, so a host written in C, in another language or with another compiler
 * can fill it in.
 *
 * Rules of the table:
 * - Entries are only ever appended, under a comment naming the version that added them.
 *   A host sets `version` to the CUOPR_HOST_API_VERSION it was built with and `size` to
 *   sizeof(cuopr_host_api) of its build; the module calls nothing before it has checked both,
 *   and the sizes of its numeric types.
 * - Texts are bytes in the host's code page with an explicit length; they hold no terminator
 *   and need none. A routine that answers a text writes at most `capacity` bytes of it into
 *   `out` and returns the answer's full length (the caller keeps only what fits).
 * - Every entry runs on the calling thread and returns to it; none may throw or longjmp.
 */
#ifndef CUOPR_HOST_API_H
#define CUOPR_HOST_API_H

#include <stdint.h>

#include "cuopr/records.h" /* the fields of each record, the minimum and the reference sizes */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define CUOPR_CALL __cdecl
#if defined(CUOPR_HOSTLIB_BUILD)
#define CUOPR_HOSTLIB_API __declspec(dllexport)
#else
#define CUOPR_HOSTLIB_API __declspec(dllimport)
#endif
#else
#define CUOPR_CALL
#define CUOPR_HOSTLIB_API __attribute__((visibility("default")))
#endif

#define CUOPR_HOST_API_VERSION 1

/* Record buffers, as the `record` entry names them. */
enum cuopr_record_id {
  CUOPR_RECORD_MSP = 1,  /* loan master, current loan */
  CUOPR_RECORD_CMP = 2,  /* concept set of the loan */
  CUOPR_RECORD_CPR = 3,  /* payroll period */
  CUOPR_RECORD_TNM = 4,  /* payroll type */
  CUOPR_RECORD_HSL = 5,  /* salary record, filled by o_cnshsl */
  CUOPR_RECORD_LIB = 6,  /* loan movement, filled by lib_next */
  CUOPR_RECORD_RRU = 7,  /* trace record */
  CUOPR_RECORD_TAB_N = 8 /* entry buffer of the result queue GLO:TAB_N (one per process) */
};

/* Answers of the stop prompt. */
#define CUOPR_STOP_GO_ON 0
#define CUOPR_STOP_END 1

typedef struct cuopr_text {
  const char* data; /* may be NULL when size is 0 */
  uint32_t size;    /* in bytes */
} cuopr_text;

typedef struct cuopr_host_api {
  /* version 1 */
  uint32_t version;   /* CUOPR_HOST_API_VERSION of the host's build */
  uint32_t size;      /* sizeof(cuopr_host_api) of the host's build */
  uint32_t real_size; /* sizeof of the host's REAL (IEEE double): 8 */
  uint32_t long_size; /* sizeof of the host's LONG (int32_t): 4 */
  void* context;      /* the host's own; handed back as the first argument of every entry */

  /* The calling thread's instance of a record buffer (TAB_N: the process's one entry buffer);
   * its length in bytes in *size. NULL when the host has none. */
  uint8_t*(CUOPR_CALL* record)(void* context, int32_t record_id, uint32_t* size);

  /* VARCPTGEN(concept, "No", "No", name): value of a per-concept variable. */
  uint32_t(CUOPR_CALL* varcptgen)(void* context, const cuopr_text* concept_code, const cuopr_text* arg2,
                                  const cuopr_text* arg3, const cuopr_text* name, char* out, uint32_t capacity);

  /* LEERVSV(name, description, value type, default, "", ""): value of a system variable. */
  uint32_t(CUOPR_CALL* leervsv)(void* context, const cuopr_text* name, const cuopr_text* description,
                                const cuopr_text* value_type, const cuopr_text* default_value, const cuopr_text* text5,
                                const cuopr_text* text6, char* out, uint32_t capacity);

  /* O_SLDMSP(loan number, concept): balance of the current employee's loan, into *balance. */
  void(CUOPR_CALL* o_sldmsp)(void* context, const cuopr_text* loan, const cuopr_text* concept_code, double* balance);

  /* FNSQLFMT(value): one complete SQL literal that stands for exactly this value. */
  uint32_t(CUOPR_CALL* fnsqlfmt)(void* context, const cuopr_text* value, char* out, uint32_t capacity);

  /* O_CNSHSL(): 0 when the HSL buffer now holds the current employee's salary record. */
  uint8_t(CUOPR_CALL* o_cnshsl)(void* context);

  /* Hands an SQL statement to the LIB file, which runs it; afterwards lib_next reads its rows.
   * A failure sets the last error text (non-empty) and the LIB file's error text. */
  void(CUOPR_CALL* lib_sql)(void* context, const cuopr_text* statement);

  /* Read-next of ACCESS:LIB: 0 when the next result row is now in the LIB buffer. */
  uint8_t(CUOPR_CALL* lib_next)(void* context);

  /* The runtime's last error text; empty when the last operation succeeded. */
  uint32_t(CUOPR_CALL* last_error)(void* context, char* out, uint32_t capacity);

  /* The file driver's error text of the LIB file. */
  uint32_t(CUOPR_CALL* lib_file_error)(void* context, char* out, uint32_t capacity);

  /* Appends the calling thread's RRU buffer to the trace file as a new record. */
  void(CUOPR_CALL* rru_append)(void* context);

  /* Appends the entry buffer of GLO:TAB_N to the queue as a new last entry. */
  void(CUOPR_CALL* tab_n_append)(void* context);

  /* Shows the stop prompt; answers CUOPR_STOP_GO_ON or CUOPR_STOP_END. On CUOPR_STOP_END the
   * module returns at once, appending nothing more, and the host ends the program. */
  int32_t(CUOPR_CALL* stop_prompt)(void* context, const cuopr_text* message);

  /* Places a text on the clipboard. */
  void(CUOPR_CALL* clipboard_set)(void* context, const cuopr_text* text);
} cuopr_host_api;

/* Results of cuopr_host_bind. */
#define CUOPR_BIND_OK 0
#define CUOPR_BIND_NULL_ENTRY 1    /* an entry of the table is NULL */
#define CUOPR_BIND_OLD_VERSION 2   /* version or size is below what this library needs */
#define CUOPR_BIND_NUMERIC_TYPES 3 /* real_size or long_size differ from the module's */

/* Binds the host's table for the whole process (NULL unbinds). The table is used in place and
 * must stay valid while it is bound. Returns CUOPR_BIND_OK, or a code that
 * cuopr_host_bind_message() explains; a table that is refused leaves the earlier one bound. */
CUOPR_HOSTLIB_API int32_t CUOPR_CALL cuopr_host_bind(const cuopr_host_api* api);

/* The bound table, or NULL. */
CUOPR_HOSTLIB_API const cuopr_host_api* CUOPR_CALL cuopr_host_bound(void);

/* A plain message for a result of cuopr_host_bind. */
CUOPR_HOSTLIB_API const char* CUOPR_CALL cuopr_host_bind_message(int32_t code);

#ifdef __cplusplus
}
#endif

#endif /* CUOPR_HOST_API_H */
