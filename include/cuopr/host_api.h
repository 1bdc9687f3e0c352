/*
 * cuopr/host_api.h: the services that a host offers the CUOPR deduction module.
 *
 * The module exports one procedure, CUOPR@F, with no arguments and no result. Everything it
 * reads or changes of the host goes through the table below, which the host hands to the
 * host-side library (cuoprhost) with cuopr_host_bind() before it calls the procedure. The
 * table is plain C, so a host written in C, in another language or with another compiler
 * can fill it in. Where each field of the records lies: cuopr/records.h.
 *
 * Rules of the table:
 * - Entries are only ever appended, under a comment naming the version that added them.
 *   A host sets `version` to the CUOPR_HOST_API_VERSION it was built with and `size` to
 *   sizeof(cuopr_host_api) of its build; the module calls nothing before it has checked both,
 *   and the sizes of its numeric types. A version-1 table (size CUOPR_HOST_API_V1_SIZE) is
 *   still accepted; it has none of the entries of version 2.
 * - Every entry runs on the calling thread and returns to it; none may throw or longjmp.
 *
 * Texts:
 * - Texts are bytes in the host's code page with an explicit length; they hold no terminator
 *   and need none.
 * - A text that the module hands to an entry (a cuopr_text argument) stays valid until that
 *   entry returns, with one exception: the statement of lib_sql stays valid and unchanged
 *   until CUOPR@F returns, so a host may run it as late as the first lib_next.
 * - A routine that answers a text writes at most `capacity` bytes of it into `out` (which
 *   may be NULL when capacity is 0) and returns the answer's full length; the module keeps
 *   only what fits, and then only what the field that stores it holds. Capacities offered:
 *     varcptgen, leervsv   5 bytes; kept: 5 of "MSP:BaseDev", 4 of "MSP:Debug" and
 *                          "MSP:DebugInt" (fixed texts), 4 of "MSP:TipoCuota" and
 *                          "MSP:TpCalcInt" (NUL texts of 5); the rest is cut, silently, as
 *                          the fields of the working state cut it
 *     fnsqlfmt             the room left in the statement, which holds at most 10039 bytes:
 *                          a literal that no longer fits is cut there, and once the statement
 *                          is full the next literal is asked for with capacity 0
 *     last_error, lib_file_error   any length: asked first with capacity 0 for the length,
 *                          then with that capacity
 *   The statement reads up to the first NUL that a literal brings in, and loses its trailing
 *   blanks.
 * - A record buffer that `record` answers must stay valid, at the size it reported, until
 *   CUOPR@F returns; the module looks each one up again at every step of a call.
 *
 * Loading: the module imports the host-side library by name: libcuopr.so finds libcuoprhost.so
 * beside itself (its RUNPATH is $ORIGIN); cuopr.dll takes the cuoprhost.dll already loaded in
 * the process, or else the one that Windows' search finds (its own folder first when it is
 * loaded with LoadLibraryExA(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH)). The table must be
 * bound through that same file, so a host loads the library once, from the module's folder:
 * it links against that file (or loads it by that path) before it loads the module, or it
 * loads the module first and finds cuopr_host_bind through it (on ELF dlsym(module,
 * "cuopr_host_bind"); on Windows GetProcAddress(GetModuleHandleA("cuoprhost.dll"), ...)).
 * While a second copy of the library is loaded in the process, cuopr_host_bind refuses every
 * table (CUOPR_BIND_SECOND_COPY): a table bound in one copy is not seen through the other.
 *
 * Threads: one call at a time in the whole process. The queue's entry buffer is one for the
 * process, so a host never runs CUOPR@F on two threads at once, nor calls it from inside one
 * of its entries. A second call that starts while one is running is refused (it does
 * nothing and says so: CUOPR_REFUSED_BUSY); the call that was running goes on unharmed.
 * - Any thread may call CUOPR@F, one after the other. Each thread may have records and a
 *   result queue of its own: `record` answers the calling thread's buffers and the append
 *   entries append where the host keeps that thread's rows; the entry buffer of GLO:TAB_N
 *   may be shared, since no two calls overlap.
 * - A host may rely on the busy refusal: the test that a call is running and the start of a
 *   call are one atomic step, so of two calls that start at once exactly one runs and the
 *   other is refused, on its own thread (its cuopr_host_last_refusal() and its `refused`
 *   entry, called on that thread while the other call runs). A host that wants every loan
 *   liquidated calls again once the running call has returned.
 * - cuopr_host_bind may be called on any thread, also another than the one that calls
 *   CUOPR@F: a call that begins after cuopr_host_bind returned uses the table bound. While a
 *   call runs, a binding is refused (CUOPR_BIND_DURING_CALL) and the call keeps its table.
 * - Between calls a host may change the bound table in place: `context` and the entries;
 *   the next call uses what the table holds when it begins, and is refused (codes 2 to 4)
 *   if the table no longer passes the checks of binding. During a call no field of the
 *   table may change: the module reads them as it goes.
 *
 * Refusals: a call that the module cannot make safely does nothing at all: it changes no
 * byte of the host's, appends nothing and calls no entry but `record` (to look its buffers
 * up) and `refused`. The code is kept for the calling thread (cuopr_host_last_refusal(), 0
 * after a call that ran) and, when the table is usable and has the entry, handed to
 * `refused`. A host that wants to know checks cuopr_host_last_refusal() after each call.
 *
 * Notes: when the table has a `note` entry (version 2 on), the module tells it, in the order
 * of the calculation, each value that a step takes and each rule that decides, so that a host
 * can explain a loan's rows. Notes change nothing of the call: the same rows, trace records,
 * routine calls and record bytes. A table without the entry (every version-1 table) pays for
 * one test of it per call. A refused call makes no note.
 * - A note is a step, a name, a kind and a value; a setting, a balance or a row decision also
 *   names its concept (as stored), and the notes of one LIB row carry its number (item).
 * - In one call a step notes each name at most once (for each item); the same name in
 *   another step is that step's value. The names and their order below are stable: a later
 *   version only adds notes.
 * - Values are as the module holds them: texts as stored (trailing blanks kept), settings as
 *   the working state keeps them (5 bytes of "MSP:BaseDev", 4 of the others), REALs exact,
 *   dates as day numbers.
 * - Names with a colon, or ending in $ or #, are the records' fields, the settings and the
 *   working values of the calculation; the others are named here. A decision is 1 when the
 *   rule applied.
 * Steps and their notes, in the order made; a step ends where a decision ends it, [...] only
 * when the decision before it applied. R REAL, L LONG, d day number, T text, D decision.
 *   start             T MSP:EMPLEADO, T MSP:N_PRESTAMO, T CMP:CPTO_K, T CMP:CPTO_I,
 *                     T CMP:CPTO_A, d CPR:F_Ini, d CPR:F_Fin, D salary_record (O_CNSHSL
 *                     answered 0; when not, the call ends)
 *   base_installment  T MSP:BaseDev, T MSP:Debug (settings of CPTO_K), R MSP:Cuota, R HSL:Base,
 *                     D hundredths (MSP:Cuota above 100.0: HSL:Base x MSP:Cuota / 10000, else
 *                     / 100), R percentage_installment, D installment_is_cuota ("MSP:BaseDev"
 *                     is "S": the installment is MSP:Cuota, uncapped), R CuotaK$
 *   loan_class        T MSP:Clase, D interest_class ("A" or "V"), D class_p ("P")
 *   interest_method   D interest_concept (CPTO_I not blank), T MSP:TpCalcInt (setting of
 *                     CPTO_I), D system_setting (blank: LEERVSV asked) [T system_default],
 *                     T LOC:TpCalcInt (the method), T MSP:DebugInt (setting of CPTO_I),
 *                     D normal_method ("N": normal interest; else elapsed days)
 *   normal_interest   L period_days (F_Fin - F_Ini + 1), R TNM:Dias_Max, D day_limit, L Dias#,
 *                     R DiaInt$, R balance (of CPTO_K), R CMP:AjusteSld, R unrounded_balance,
 *                     R SldTtl$ (rounded), T MSP:Base_Dias, D calendar_year ("J"), R DiaAno$,
 *                     R MSP:I, R PrcInt$, R unrounded_interest, R rounded_interest,
 *                     D interest_floor (not above 0.0: 0.0), R balance_plus_interest,
 *                     D installment_cap, R CuotaK$, D class_v_reduction
 *                     [R unrounded_reduction, R reduction], R Interes$
 *   elapsed_days_interest  L period_days, R TNM:Dias_Max, D day_limit, L Dias#,
 *                     D last_interest_date_filled [d MSP:F_Prestamo], D interest_period_filled,
 *                     L MSP:Per_I, R balance, R CMP:AjusteSld, R unrounded_balance, R SldTtl$,
 *                     L DiasExc#, d MSP:F_Ult_Int, D no_last_interest_date (none even after the
 *                     filling: not due), then unless it applied d next_interest_day (F_Ult_Int
 *                     + Per_I), d stretched_period_end (F_Fin + DiasExc#), D interest_due;
 *                     when due: D period_shortened (by the day limit), d FFinInt$,
 *                     R calendar_days, T MSP:Base_Dias, D calendar_year (else L days_360),
 *                     R DiaAno$, R DiaInt$, R MSP:I, R PrcInt$, D class_v_lowering [R CuotaK$,
 *                     R lowered_balance], R unrounded_interest, R rounded_interest,
 *                     D interest_floor, R Interes$
 *   class_p           D interest_concept, R MSP:Cuota, R HSL:Base, D hundredths, R CuotaPor$,
 *                     R MSP:Valor_P, R MSP:Valor, R unlimited_amount (Valor_P + CuotaPor$ -
 *                     Valor), D lower_limit, D upper_limit, R balance, R CMP:AjusteSld,
 *                     R unrounded_balance, R SldTtl$, D balance_limit, R Interes$
 *   installment_type  D interest_concept, T MSP:TipoCuota (setting of CPTO_I), D includes_interest
 *                     (blank, "S" or "A"), D interest_taken_out ("MSP:BaseDev" not "S")
 *                     [R Interes$, R CuotaK$]
 *   not_positive      D not_positive [R Cuota$, R Interes$, R CuotaK$]
 *   balance_cap       R balance, R SldTtl$, D balance_cap, R CuotaK$
 *   movements         D capital_concept (CPTO_K not blank; else no movements, no capital
 *                     row), T statement, D statement_failed [T stop_prompt, D program_ended: the
 *                     call ends], for each LIB row read (item 1, 2, ...) R LIB:Valor,
 *                     R LIB:Abono, T LIB:Marca, D counted [R TotLib$], then R TotLib$ (item 0)
 *   movement_cap      R SldTtl$, R TotLib$, R balance_less_installment, D movement_cap, R CuotaK$
 *   rows              D capital_row (of CPTO_K; with a capital concept only), D interest_row (of
 *                     CPTO_I); after the additional charge, D charge_row (of CPTO_A)
 *   additional_charge D charge_concept (CPTO_A not blank), R MSP:Porc_Cargo, D charge_rate
 *                     (above 0.0), R CMP:Valor_Min, R MSP:Valor, D above_minimum,
 *                     L period_days, R TNM:Dias_Max, D day_limit, L Dias#, R balance,
 *                     D positive_balance, R TNM:Factor, R numerator, R TNM:Divisor,
 *                     R denominator, D zero_divisor (no charge), R CargoAd$
 */
#ifndef CUOPR_HOST_API_H
#define CUOPR_HOST_API_H

#include <stddef.h>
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

#define CUOPR_HOST_API_VERSION 2

/* The version of the CUOPR package these headers belong to; the module and cuoprhost of the
 * same package carry the same one (cuopr_host_version() at run time). */
#define CUOPR_VERSION_MAJOR 1
#define CUOPR_VERSION_MINOR 0
#define CUOPR_VERSION_PATCH 0
#define CUOPR_VERSION_STRING "1.0.0"
/* One number for comparisons: 10000 * major + 100 * minor + patch. */
#define CUOPR_VERSION_NUMBER (10000 * CUOPR_VERSION_MAJOR + 100 * CUOPR_VERSION_MINOR + CUOPR_VERSION_PATCH)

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

/* Kinds of the value of a note: which field of cuopr_note holds it. */
typedef enum cuopr_note_kind {
  CUOPR_NOTE_REAL = 1,       /* `real`: a REAL */
  CUOPR_NOTE_LONG = 2,       /* `whole`: a LONG */
  CUOPR_NOTE_DAY_NUMBER = 3, /* `whole`: a date as a day number (1 is 1 January of year 1), 0 for no date */
  CUOPR_NOTE_TEXT = 4,       /* `text` */
  CUOPR_NOTE_DECISION = 5    /* `whole`: 1 when the rule applied, 0 when it did not */
} cuopr_note_kind;

/* One note: a value that a step took or a rule that decided (see "Notes" above). Every text
 * of it stays valid until the `note` entry returns; a host that keeps a note copies them.
 * Fields are only ever appended: a host reads a field only when `size` covers it. */
typedef struct cuopr_note {
  uint32_t size;           /* sizeof(cuopr_note) of the module's build; fields are only appended */
  int32_t kind;            /* cuopr_note_kind: which of whole, real and text holds the value */
  cuopr_text step;         /* the step that made the note: "base_installment", "balance_cap", ... */
  cuopr_text name;         /* the value's name ("MSP:Cuota", "CuotaK$") or the rule's ("balance_cap") */
  cuopr_text concept_code; /* the concept of a setting, a balance or a row, as stored; else empty */
  int32_t item;            /* 1, 2, ... for the notes of each LIB row read, in the order read; else 0 */
  int32_t whole;           /* LONG, DAY_NUMBER and DECISION notes */
  double real;             /* REAL notes */
  cuopr_text text;         /* TEXT notes */
} cuopr_note;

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

  /* version 2: both entries may be NULL */

  /* Told of a refused call: its code and cuopr_host_refusal_message(code), a NUL-terminated
   * text valid while the library is loaded. Called on the refused call's thread, which for
   * CUOPR_REFUSED_BUSY may be another thread than that of the call that is running: keep it
   * to recording the refusal. Never called when the table itself is what is wrong. */
  void(CUOPR_CALL* refused)(void* context, int32_t code, const char* message);

  /* Told of each value that a step takes and each rule that decides, in the order of the
   * calculation (see "Notes" above). Called on the calling thread, during the call. */
  void(CUOPR_CALL* note)(void* context, const cuopr_note* note);
} cuopr_host_api;

/* The size of a version-1 table: everything before `refused`. */
#define CUOPR_HOST_API_V1_SIZE offsetof(cuopr_host_api, refused)

/* Results of cuopr_host_bind. */
#define CUOPR_BIND_OK 0
#define CUOPR_BIND_NULL_ENTRY 1    /* an entry of the table that its version requires is NULL */
#define CUOPR_BIND_OLD_VERSION 2   /* version 0, or size below that of the table of its version */
#define CUOPR_BIND_NUMERIC_TYPES 3 /* real_size or long_size differ from the module's */
#define CUOPR_BIND_DURING_CALL 4   /* a call of CUOPR@F is running: bind before or after it */
#define CUOPR_BIND_SECOND_COPY 5   /* another copy of cuoprhost is loaded in the process */

/* Binds the host's table for the whole process (NULL unbinds). The table is used in place and
 * must stay valid while it is bound. Returns CUOPR_BIND_OK, or a code that
 * cuopr_host_bind_message() explains; a table that is refused leaves the earlier one bound. */
CUOPR_HOSTLIB_API int32_t CUOPR_CALL cuopr_host_bind(const cuopr_host_api* api);

/* The bound table, or NULL. */
CUOPR_HOSTLIB_API const cuopr_host_api* CUOPR_CALL cuopr_host_bound(void);

/* A plain message for a result of cuopr_host_bind. */
CUOPR_HOSTLIB_API const char* CUOPR_CALL cuopr_host_bind_message(int32_t code);

/* Refusals of a call of CUOPR@F. A refused call did nothing: no byte of the host's changed,
 * nothing was appended, no entry but `record` and `refused` was called. */
#define CUOPR_REFUSAL_NONE 0          /* the call ran */
#define CUOPR_REFUSED_NOT_BOUND 1     /* no table is bound (in this copy of cuoprhost) */
#define CUOPR_REFUSED_TABLE_VERSION 2 /* the bound table's version or size was changed to one it cannot have */
#define CUOPR_REFUSED_NUMERIC_TYPES 3 /* the bound table's real_size or long_size was changed */
#define CUOPR_REFUSED_EMPTY_ENTRY 4   /* an entry of the bound table that its version requires was set to NULL */
#define CUOPR_REFUSED_BUSY 5      /* a call was running already: on another thread, or this one came from an entry */
#define CUOPR_REFUSED_NO_MEMORY 6 /* the working state could not be allocated */
/* The record buffer of a record id: CUOPR_REFUSED_NO_RECORD + id when `record` answered NULL
 * (101 MSP ... 108 TAB_N), CUOPR_REFUSED_SHORT_RECORD + id when it is shorter than the
 * record's CUOPR_<RECORD>_MIN_SIZE of cuopr/records.h (201 MSP ... 208 TAB_N). Every record is
 * required: a host that keeps no trace still gives an RRU buffer of 1500 bytes. */
#define CUOPR_REFUSED_NO_RECORD 100
#define CUOPR_REFUSED_SHORT_RECORD 200

/* The refusal of the last call of CUOPR@F on the calling thread: CUOPR_REFUSAL_NONE after a
 * call that ran (and before any call). */
CUOPR_HOSTLIB_API int32_t CUOPR_CALL cuopr_host_last_refusal(void);

/* A plain message for a refusal code; NUL-terminated, valid while the library is loaded. */
CUOPR_HOSTLIB_API const char* CUOPR_CALL cuopr_host_refusal_message(int32_t code);

/* The name of a refusal code as this header spells it: "CUOPR_REFUSED_BUSY",
 * "CUOPR_REFUSAL_NONE"; for a record buffer "CUOPR_REFUSED_NO_RECORD+CUOPR_RECORD_MSP" and
 * "CUOPR_REFUSED_SHORT_RECORD+CUOPR_RECORD_LIB"; NULL for a code that is none of these.
 * NUL-terminated, valid while the library is loaded. */
CUOPR_HOSTLIB_API const char* CUOPR_CALL cuopr_host_refusal_name(int32_t code);

/* The version of the package at run time, as CUOPR_VERSION_STRING spells it ("1.0.0"), and
 * as a number (CUOPR_VERSION_NUMBER). The module beside this library is of the same package:
 * the build and the install carry them together, and the module's file carries its version
 * too (libcuopr.so an ELF note, `readelf -n`; cuopr.dll its version resource). A host built
 * with these headers that finds another version at run time has the wrong files. */
CUOPR_HOSTLIB_API const char* CUOPR_CALL cuopr_host_version(void);
CUOPR_HOSTLIB_API int32_t CUOPR_CALL cuopr_host_version_number(void);

/* Types of the functions that a host loads at run time (dlsym, GetProcAddress) rather than
 * links against: the module's procedure and every function of cuoprhost that a host calls.
 *   cuopr_procedure_fn cuopr = (cuopr_procedure_fn)GetProcAddress(module, "CUOPR@F");
 *   cuopr_bind_fn bind = (cuopr_bind_fn)GetProcAddress(hostlib, "cuopr_host_bind"); */
typedef void(CUOPR_CALL* cuopr_procedure_fn)(void);
typedef int32_t(CUOPR_CALL* cuopr_bind_fn)(const cuopr_host_api* api);
typedef const cuopr_host_api*(CUOPR_CALL* cuopr_bound_fn)(void);
typedef const char*(CUOPR_CALL* cuopr_bind_message_fn)(int32_t code);
typedef int32_t(CUOPR_CALL* cuopr_last_refusal_fn)(void);
typedef const char*(CUOPR_CALL* cuopr_refusal_message_fn)(int32_t code);
typedef const char*(CUOPR_CALL* cuopr_refusal_name_fn)(int32_t code);
typedef const char*(CUOPR_CALL* cuopr_version_fn)(void);
typedef int32_t(CUOPR_CALL* cuopr_version_number_fn)(void);

/* The module's side of a call; a host never calls these. cuopr_host_call_begin() marks a call
 * as running and gives the bound table, or records the refusal and gives NULL; a begun call
 * ends with cuopr_host_call_end() when it ran, or cuopr_host_call_refused() when the module
 * refuses it after its own checks. */
CUOPR_HOSTLIB_API const cuopr_host_api* CUOPR_CALL cuopr_host_call_begin(void);
CUOPR_HOSTLIB_API void CUOPR_CALL cuopr_host_call_end(void);
CUOPR_HOSTLIB_API void CUOPR_CALL cuopr_host_call_refused(const cuopr_host_api* api, int32_t code);

#ifdef __cplusplus
}
#endif

#endif /* CUOPR_HOST_API_H */
