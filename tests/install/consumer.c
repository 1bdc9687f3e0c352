/* A host built only against an installed CUOPR: it places one loan with cuopr/records.h, binds
 * a table that answers from memory, loads the module and prints the rows of one call.
 *   consumer MODULE_FILE      prints "K01 2000" and "refusal 0" */
#define _GNU_SOURCE /* dlvsym */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "cuopr/host_api.h"
#include "cuopr/records.h"

/* Plays the host from static byte buffers and small callbacks, with no database behind it. The
   main function fills the input records, binds the callback table, loads the module named on the
   command line and calls its entry point once. During that call the callbacks share these buffers:
   one hands out their addresses, the salary callback writes into one, and the row callback prints
   from another. Records and table must be ready before the call, and the table is unbound only
   after the last refusal has been read. */
static uint8_t msp[CUOPR_MSP_SIZE], cmp[CUOPR_CMP_SIZE], cpr[CUOPR_CPR_SIZE], tnm[CUOPR_TNM_SIZE], hsl[CUOPR_HSL_SIZE],
    lib[CUOPR_LIB_SIZE], rru[CUOPR_RRU_SIZE], entry[CUOPR_TAB_N_SIZE];

static uint8_t* CUOPR_CALL record(void* context, int32_t id, uint32_t* size) {
  (void)context;
  /* Each return uses the comma operator: it stores the buffer's size first, then yields its
     address. The buffers are static, so the pointers stay valid after the return and start zeroed.
     An unknown id gives size 0 and NULL. */
  switch (id) {
    case CUOPR_RECORD_MSP: return *size = sizeof msp, msp;
    case CUOPR_RECORD_CMP: return *size = sizeof cmp, cmp;
    case CUOPR_RECORD_CPR: return *size = sizeof cpr, cpr;
    case CUOPR_RECORD_TNM: return *size = sizeof tnm, tnm;
    case CUOPR_RECORD_HSL: return *size = sizeof hsl, hsl;
    case CUOPR_RECORD_LIB: return *size = sizeof lib, lib;
    case CUOPR_RECORD_RRU: return *size = sizeof rru, rru;
    case CUOPR_RECORD_TAB_N: return *size = sizeof entry, entry;
    default: return *size = 0, NULL;
  }
}
static uint32_t CUOPR_CALL no_variable(void* c, const cuopr_text* k, const cuopr_text* a, const cuopr_text* b,
                                       const cuopr_text* n, char* out, uint32_t capacity) {
  (void)c, (void)k, (void)a, (void)b, (void)n, (void)out, (void)capacity;
  return 0;
}
static uint32_t CUOPR_CALL default_value(void* c, const cuopr_text* n, const cuopr_text* d, const cuopr_text* t,
                                         const cuopr_text* value, const cuopr_text* e, const cuopr_text* f, char* out,
                                         uint32_t capacity) {
  (void)c, (void)n, (void)d, (void)t, (void)e, (void)f;
  /* Copies what fits but returns the full size, so a cut can be noticed: a value of 6 bytes with a
     capacity of 4 copies 4 and returns 6. */
  const uint32_t n_out = value->size < capacity ? value->size : capacity;
  /* The test keeps memcpy from being called with a null pointer, which C leaves undefined even for
     zero bytes. */
  if (n_out > 0) memcpy(out, value->data, n_out);
  return value->size;
}
static void CUOPR_CALL balance(void* c, const cuopr_text* l, const cuopr_text* k, double* b) {
  (void)c, (void)l, (void)k;
  *b = 5000.0;
}
static uint32_t CUOPR_CALL quoted(void* c, const cuopr_text* v, char* out, uint32_t capacity) {
  (void)c;
  /* All or nothing: 3 bytes need 5 with the quotes, so a capacity of 4 leaves the output untouched
     and still returns 5. No terminating NUL is written. */
  if (v->size + 2 <= capacity) {
    out[0] = '\'';
    memcpy(out + 1, v->data, v->size);
    out[v->size + 1] = '\'';
  }
  return v->size + 2;
}
static uint8_t CUOPR_CALL salary(void* c) {
  (void)c;
  /* The base goes straight into the buffer that the record callback hands out for this record. The
     expected amount of 2000 equals it and stays below the balance of 5000. */
  cuopr_put_real(hsl + CUOPR_HSL_BASE_OFFSET, 2000.0);
  return 0;
}
static void CUOPR_CALL run_statement(void* c, const cuopr_text* s) { (void)c, (void)s; }
static uint8_t CUOPR_CALL no_row(void* c) {
  (void)c;
  return 1;
}
static uint32_t CUOPR_CALL no_error(void* c, char* out, uint32_t capacity) {
  (void)c, (void)out, (void)capacity;
  return 0;
}
static void CUOPR_CALL no_trace(void* c) { (void)c; }
static void CUOPR_CALL print_row(void* c) {
  (void)c;
  const size_t length = cuopr_get_nul_text(entry + CUOPR_TAB_N_TN_CPTO_OFFSET, CUOPR_TAB_N_TN_CPTO_WIDTH);
  /* The precision bounds the text by its measured length, since no NUL is needed for it. %.15g
     prints a whole amount without decimals, as in "K01 2000". */
  printf("%.*s %.15g\n", (int)length, (const char*)entry, cuopr_get_real(entry + CUOPR_TAB_N_TN_VALOR_OFFSET));
}
static int32_t CUOPR_CALL go_on(void* c, const cuopr_text* m) {
  (void)c, (void)m;
  return CUOPR_STOP_GO_ON;
}
static void CUOPR_CALL no_clipboard(void* c, const cuopr_text* t) { (void)c, (void)t; }
static void CUOPR_CALL refused(void* c, int32_t code, const char* message) {
  (void)c;
  /* Goes to standard error, so standard output holds only the rows and the final refusal line. */
  fprintf(stderr, "refused %d: %s\n", (int)code, message);
}

int main(int argc, char** argv) {
  if (argc != 2) return fprintf(stderr, "usage: consumer MODULE_FILE\n"), 2;
  cuopr_put_nul_text(msp + CUOPR_MSP_EMPLEADO_OFFSET, CUOPR_MSP_EMPLEADO_WIDTH, "E01", 3);
  cuopr_put_nul_text(msp + CUOPR_MSP_N_PRESTAMO_OFFSET, CUOPR_MSP_N_PRESTAMO_WIDTH, "L-7", 3);
  cuopr_put_real(msp + CUOPR_MSP_CUOTA_OFFSET, 100.0);
  cuopr_put_nul_text(cmp + CUOPR_CMP_CPTO_K_OFFSET, CUOPR_CMP_CPTO_K_WIDTH, "K01", 3);
  cuopr_put_date(cpr + CUOPR_CPR_F_INI_OFFSET, 1, 3, 2024);
  cuopr_put_date(cpr + CUOPR_CPR_F_FIN_OFFSET, 31, 3, 2024);

  /* The initializer is positional: the values must follow the order of the struct's members, and
     no_error fills two neighbouring slots. As a local of main, the table outlives the entry
     point's call. */
  const cuopr_host_api table = {CUOPR_HOST_API_VERSION,
                                sizeof(cuopr_host_api),
                                sizeof(double),
                                sizeof(int32_t),
                                NULL,
                                record,
                                no_variable,
                                default_value,
                                balance,
                                quoted,
                                salary,
                                run_statement,
                                no_row,
                                no_error,
                                no_error,
                                no_trace,
                                print_row,
                                go_on,
                                no_clipboard,
                                refused,
                                NULL};
  const int32_t bound = cuopr_host_bind(&table);
  if (bound != CUOPR_BIND_OK) return fprintf(stderr, "%s\n", cuopr_host_bind_message(bound)), 1;
  void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (module == NULL) return fprintf(stderr, "%s\n", dlerror()), 1;
  /* ISO C defines no conversion from an object pointer to a function pointer, so the union carries
     the address across. Its initializer sets the first member, address, which is also the one
     tested for NULL. */
  union {
    void* address;
    void(CUOPR_CALL* call)(void);
  } entry_point = {dlvsym(module, "CUOPR", "F")};
  if (entry_point.address == NULL) return fprintf(stderr, "no CUOPR@F in %s\n", argv[1]), 1;
  entry_point.call();
  /* A refusal is printed but does not change the exit status, so a caller has to read this line. */
  printf("refusal %d\n", (int)cuopr_host_last_refusal());
  cuopr_host_bind(NULL);
  return 0;
}
