/* cuopr_c_host: a small host of the CUOPR module in plain C.
 *
 *   cuopr_c_host [MODULE] < loans.txt > outcomes.jsonl
 *
 * It binds its table of host services, loads the module, and for each loan of its input
 * places the loan's records (cuopr/records.h), calls CUOPR@F, and writes what the call did as
 * one line of JSON. A call that the module refuses is said on standard error with the
 * refusal's message, and its outcome says "refused". MODULE defaults to the module of the
 * package this host was built against.
 *
 * Exit statuses: 0 every call ran; 1 a line of the input is wrong (nothing more is called);
 * 2 a wrong command line; 3 the module could not be loaded or the table not bound; 5 the
 * outcomes could not be written; 9 the module refused a call.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "cuopr/host_api.h"
#include "loan.h"
#include "memory_host.h"
#include "module_file.h"
#include "text_buffer.h"

#ifndef CUOPR_EXAMPLE_MODULE
#if defined(_WIN32)
#define CUOPR_EXAMPLE_MODULE "cuopr.dll"
#else
#define CUOPR_EXAMPLE_MODULE "libcuopr.so"
#endif
#endif

enum { EXIT_DONE = 0, EXIT_BAD_LINE = 1, EXIT_USAGE = 2, EXIT_MODULE = 3, EXIT_WRITE = 5, EXIT_REFUSED = 9 };

/* The whole of standard input; 0 when it cannot be read. */
static int read_input(text_buffer* input) {
  char chunk[1 << 16];
  size_t n = 0;
  while ((n = fread(chunk, 1, sizeof chunk, stdin)) > 0) text_append(input, chunk, n);
  return !ferror(stdin);
}

/* One call with the loan in place; its outcome written. 0 when it could not be made. */
static int call_loan(cuopr_entry entry, const loan* l, int* refused) {
  if (!memory_host_place(l)) return 0;
  entry();
  const int32_t refusal = cuopr_host_last_refusal();
  const char* message = refusal != CUOPR_REFUSAL_NONE ? cuopr_host_refusal_message(refusal) : "";
  if (refusal != CUOPR_REFUSAL_NONE) {
    fprintf(stderr, "cuopr_c_host: the module refused the call (refusal %ld): %s\n", (long)refusal, message);
    *refused = 1;
  }
  const int written = outcome_print(stdout, memory_host_outcome(), memory_host_msp(), refusal, message);
  memory_host_done();
  return written ? 1 : -1;
}

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    fprintf(stderr, "usage: cuopr_c_host [MODULE] < loans.txt > outcomes.jsonl\n");
    return EXIT_USAGE;
  }
#if defined(_WIN32)
  /* Bytes in and out as they are, without the C runtime's text mode. */
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const char* module_path = argc == 2 ? argv[1] : CUOPR_EXAMPLE_MODULE;

  /* The table is bound through the host-side library that this program links, which is the
   * copy that the module imports; then the module is loaded. */
  const int32_t bound = cuopr_host_bind(memory_host_table());
  if (bound != CUOPR_BIND_OK) {
    fprintf(stderr, "cuopr_c_host: the table was not bound: %s\n", cuopr_host_bind_message(bound));
    return EXIT_MODULE;
  }
  char error[512];
  const cuopr_entry entry = load_module(module_path, error, sizeof error);
  if (entry == NULL) {
    fprintf(stderr, "cuopr_c_host: %s\n", error);
    return EXIT_MODULE;
  }

  text_buffer input = {0};
  if (!read_input(&input)) {
    fprintf(stderr, "cuopr_c_host: cannot read standard input\n");
    return EXIT_USAGE;
  }
  int status = EXIT_DONE, refused = 0, loan_begun = 0;
  loan l;
  loan_init(&l);
  size_t line_number = 0;
  for (size_t start = 0; start < input.size && status == EXIT_DONE; ++line_number) {
    char* line = input.data + start;
    char* end = memchr(line, '\n', input.size - start);
    size_t size = end != NULL ? (size_t)(end - line) : input.size - start;
    start += size + 1;
    if (size > 0 && line[size - 1] == '\r') --size;
    line[size] = '\0';
    switch (loan_read_line(&l, line, size, error, sizeof error)) {
      case LOAN_LINE_READ: loan_begun |= size > 0 && line[0] != '#'; break;
      case LOAN_LINE_BAD:
        fprintf(stderr, "cuopr_c_host: line %lu: %s\n", (unsigned long)line_number + 1, error);
        status = EXIT_BAD_LINE;
        break;
      case LOAN_LINE_CALL: {
        const int called = call_loan(entry, &l, &refused);
        if (called == 0) status = EXIT_MODULE;
        if (called < 0) status = EXIT_WRITE;
        loan_free(&l);
        loan_begun = 0;
        break;
      }
    }
  }
  if (status == EXIT_DONE && loan_begun) {
    fprintf(stderr, "cuopr_c_host: the input ends inside a loan: its last line is not \"call\"\n");
    status = EXIT_BAD_LINE;
  }
  loan_free(&l);
  text_free(&input);
  cuopr_host_bind(NULL);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fprintf(stderr, "cuopr_c_host: cannot write the outcomes to standard output\n");
    return EXIT_WRITE;
  }
  if (status == EXIT_WRITE) fprintf(stderr, "cuopr_c_host: cannot write the outcomes to standard output\n");
  return status != EXIT_DONE ? status : refused ? EXIT_REFUSED : EXIT_DONE;
}
