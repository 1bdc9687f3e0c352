/* Two copies of cuoprhost in one process: a second file of the library, loaded beside the one
 * that this program links, makes every binding refused, through either copy, so that a host
 * never binds a table that the module cannot see.
 *   two_copies_test LIBCUOPRHOST */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "cuopr/host_api.h"

/* Gives no record: a null pointer with size 0. This and the routines after it fill the slots of
   the table in main. */
static uint8_t* CUOPR_CALL record(void* c, int32_t id, uint32_t* size) {
  (void)c, (void)id;
  *size = 0;
  return NULL;
}
static uint32_t CUOPR_CALL text_answer(void* c, const cuopr_text* a, const cuopr_text* b, const cuopr_text* d,
                                       const cuopr_text* e, char* out, uint32_t capacity) {
  (void)c, (void)a, (void)b, (void)d, (void)e, (void)out, (void)capacity;
  return 0;
}
/* Has its own function because its slot takes six texts, where text_answer takes four. */
static uint32_t CUOPR_CALL leervsv(void* c, const cuopr_text* a, const cuopr_text* b, const cuopr_text* d,
                                   const cuopr_text* e, const cuopr_text* f, const cuopr_text* g, char* out,
                                   uint32_t capacity) {
  (void)c, (void)a, (void)b, (void)d, (void)e, (void)f, (void)g, (void)out, (void)capacity;
  return 0;
}
static void CUOPR_CALL o_sldmsp(void* c, const cuopr_text* a, const cuopr_text* b, double* balance) {
  (void)c, (void)a, (void)b;
  *balance = 0.0;
}
static uint32_t CUOPR_CALL fnsqlfmt(void* c, const cuopr_text* v, char* out, uint32_t capacity) {
  (void)c, (void)v, (void)out, (void)capacity;
  return 0;
}
static uint8_t CUOPR_CALL answer_no(void* c) {
  (void)c;
  return 1;
}
static void CUOPR_CALL with_text(void* c, const cuopr_text* t) { (void)c, (void)t; }
static uint32_t CUOPR_CALL no_error(void* c, char* out, uint32_t capacity) {
  (void)c, (void)out, (void)capacity;
  return 0;
}
static void CUOPR_CALL nothing(void* c) { (void)c; }
static int32_t CUOPR_CALL go_on(void* c, const cuopr_text* m) {
  (void)c, (void)m;
  return CUOPR_STOP_GO_ON;
}

static int failures = 0;

/* Counts a mismatch and goes on, so one run reports each failed check; the count decides the exit
   status. */
static void expect(int32_t got, int32_t wanted, const char* what) {
  if (got == wanted) return;
  printf("FAIL: %s: calculated %d, expected %d (%s)\n", what, (int)got, (int)wanted, cuopr_host_bind_message(got));
  ++failures;
}

/* Returns 0 when the checks hold, 1 when one failed, and 2 when the second copy could not be set
   up. */
int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: two_copies_test LIBCUOPRHOST\n");
    return 2;
  }
  /* Initialised by position, so the entries must keep the order in which cuopr_host_api declares
     its members. */
  const cuopr_host_api table = {CUOPR_HOST_API_VERSION,
                                sizeof(cuopr_host_api),
                                sizeof(double),
                                sizeof(int32_t),
                                NULL,
                                record,
                                text_answer,
                                leervsv,
                                o_sldmsp,
                                fnsqlfmt,
                                answer_no,
                                with_text,
                                answer_no,
                                no_error,
                                no_error,
                                nothing,
                                nothing,
                                go_on,
                                with_text,
                                NULL,
                                NULL};
  /* Shows that this very table is accepted while one copy is loaded, so a later refusal comes from
     the second copy and not from the table. */
  expect(cuopr_host_bind(&table), CUOPR_BIND_OK, "one copy: the table binds");
  /* Leaves nothing bound, which the later check of cuopr_host_bound relies on. */
  expect(cuopr_host_bind(NULL), CUOPR_BIND_OK, "one copy: unbinding");

  /* A second file of the library, as a host that carries its own copy would load it. */
  typedef int32_t(CUOPR_CALL * bind_function)(const cuopr_host_api*);
  /* dlsym returns an object pointer, and ISO C defines no conversion from that to a function
     pointer; the union carries the address across. */
  union {
    void* address;
    bind_function function;
  } found = {NULL};
#if defined(_WIN32)
  char dir[MAX_PATH], copy[MAX_PATH + 32];
  /* The comma expression prints the reason and then returns 2. */
  if (GetTempPathA(MAX_PATH, dir) == 0) return fprintf(stderr, "no temporary folder\n"), 2;
  /* The process id keeps the folders of runs at the same time apart. */
  snprintf(copy, sizeof copy, "%scuopr-two-copies-%lu", dir, (unsigned long)GetCurrentProcessId());
  CreateDirectoryA(copy, NULL);
  strcat(copy, "\\cuoprhost.dll");
  if (!CopyFileA(argv[1], copy, FALSE)) return fprintf(stderr, "cannot copy %s\n", argv[1]), 2;
  HMODULE second = LoadLibraryA(copy);
  if (second == NULL) return fprintf(stderr, "cannot load the copy (error %lu)\n", GetLastError()), 2;
  /* The step through void (*)(void) marks the change of function type as intended. */
  found.function = (bind_function)(void (*)(void))GetProcAddress(second, "cuopr_host_bind");
#else
  /* An array rather than a pointer to a literal, because mkdtemp writes the folder's name over the
     X's. */
  char dir[] = "/tmp/cuopr-two-copies-XXXXXX";
  if (mkdtemp(dir) == NULL) return perror("mkdtemp"), 2;
  char copy[sizeof dir + 32];
  snprintf(copy, sizeof copy, "%s/libcuoprhost.so", dir);
  char command[4096];
  snprintf(command, sizeof command, "cp '%s' '%s'", argv[1], copy);
  if (system(command) != 0) return fprintf(stderr, "cannot copy %s\n", argv[1]), 2;
  /* The library is copied to a file of its own because dlopen hands back the loaded library when
     it is given the same file again. RTLD_LOCAL keeps the copy's symbols from serving libraries
     loaded later. */
  void* second = dlopen(copy, RTLD_NOW | RTLD_LOCAL);
  /* A mapped library outlives its file's name, so the file and folder can go at once, before the
     load's result is tested. */
  unlink(copy);
  rmdir(dir);
  if (second == NULL) return fprintf(stderr, "cannot load the copy: %s\n", dlerror()), 2;
  found.address = dlsym(second, "cuopr_host_bind");
#endif
  const bind_function second_bind = found.function;
  /* An address equal to this program's own would mean that the loader gave back the first library,
     and the checks below would then test one copy only. */
  if (second_bind == NULL || second_bind == cuopr_host_bind) return fprintf(stderr, "the copy is no copy\n"), 2;

  expect(cuopr_host_bind(&table), CUOPR_BIND_SECOND_COPY, "two copies: binding through the first");
  expect(second_bind(&table), CUOPR_BIND_SECOND_COPY, "two copies: binding through the second");
  /* The comparison yields 1 when no table is bound, so neither refused call left one behind. */
  expect(cuopr_host_bound() == NULL, 1, "two copies: nothing bound");
  if (strstr(cuopr_host_bind_message(CUOPR_BIND_SECOND_COPY), "another copy of cuoprhost") == NULL) {
    printf("FAIL: the message does not say what is wrong: %s\n", cuopr_host_bind_message(CUOPR_BIND_SECOND_COPY));
    ++failures;
  }
  expect(cuopr_host_bind(NULL), CUOPR_BIND_OK, "two copies: unbinding is never refused");
#if defined(_WIN32)
  /* Windows does not delete the file of a loaded DLL, so unloading comes first. */
  FreeLibrary(second);
  DeleteFileA(copy);
#else
  /* The copy must be gone before the next check, which expects the first one to accept the table
     again. */
  dlclose(second);
#endif
  expect(cuopr_host_bind(&table), CUOPR_BIND_OK, "the copy unloaded: the table binds again");
  /* The table is a local of main, so it is unbound before main returns. */
  cuopr_host_bind(NULL);
  if (failures == 0) printf("two copies of cuoprhost: every binding refused, through either copy\n");
  return failures == 0 ? 0 : 1;
}
