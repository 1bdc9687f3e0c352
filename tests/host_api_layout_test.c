/* The layout of the host table and of a note, frozen: hosts of other languages mirror it
 * field by field (the Python binding's ctypes structures among them), so an offset that moves
 * breaks them silently. Checked when this file compiles, for 32-bit (i686: Linux and Windows)
 * and 64-bit (x86_64) builds; the test program only says which it checked. */
#include <stddef.h>
#include <stdio.h>

#include "cuopr/host_api.h"

#define AT(type, field, offset) _Static_assert(offsetof(type, field) == (offset), #type "." #field " moved")

#if UINTPTR_MAX == 0xFFFFFFFFu
#define WORD 4
#define TEXT_SIZE 8
#else
#define WORD 8
#define TEXT_SIZE 16
#endif

_Static_assert(sizeof(void*) == WORD, "a pointer is 4 or 8 bytes");
_Static_assert(sizeof(cuopr_text) == TEXT_SIZE, "cuopr_text changed size");
AT(cuopr_text, data, 0);
AT(cuopr_text, size, WORD);

AT(cuopr_note, size, 0);
AT(cuopr_note, kind, 4);
AT(cuopr_note, step, 8);
AT(cuopr_note, name, 8 + TEXT_SIZE);
AT(cuopr_note, concept_code, 8 + 2 * TEXT_SIZE);
AT(cuopr_note, item, 8 + 3 * TEXT_SIZE);
AT(cuopr_note, whole, 12 + 3 * TEXT_SIZE);
AT(cuopr_note, real, 16 + 3 * TEXT_SIZE);
AT(cuopr_note, text, 24 + 3 * TEXT_SIZE);
_Static_assert(sizeof(cuopr_note) == 24 + 4 * TEXT_SIZE, "cuopr_note changed size");

AT(cuopr_host_api, version, 0);
AT(cuopr_host_api, size, 4);
AT(cuopr_host_api, real_size, 8);
AT(cuopr_host_api, long_size, 12);
AT(cuopr_host_api, context, 16);
AT(cuopr_host_api, record, 16 + 1 * WORD);
AT(cuopr_host_api, varcptgen, 16 + 2 * WORD);
AT(cuopr_host_api, leervsv, 16 + 3 * WORD);
AT(cuopr_host_api, o_sldmsp, 16 + 4 * WORD);
AT(cuopr_host_api, fnsqlfmt, 16 + 5 * WORD);
AT(cuopr_host_api, o_cnshsl, 16 + 6 * WORD);
AT(cuopr_host_api, lib_sql, 16 + 7 * WORD);
AT(cuopr_host_api, lib_next, 16 + 8 * WORD);
AT(cuopr_host_api, last_error, 16 + 9 * WORD);
AT(cuopr_host_api, lib_file_error, 16 + 10 * WORD);
AT(cuopr_host_api, rru_append, 16 + 11 * WORD);
AT(cuopr_host_api, tab_n_append, 16 + 12 * WORD);
AT(cuopr_host_api, stop_prompt, 16 + 13 * WORD);
AT(cuopr_host_api, clipboard_set, 16 + 14 * WORD);
AT(cuopr_host_api, refused, 16 + 15 * WORD);
AT(cuopr_host_api, note, 16 + 16 * WORD);
_Static_assert(sizeof(cuopr_host_api) == 16 + 17 * WORD, "cuopr_host_api changed size");
_Static_assert(CUOPR_HOST_API_V1_SIZE == 16 + 15 * WORD, "a version-1 table changed size");

int main(void) {
  printf("cuopr_host_api (%u bytes) and cuopr_note (%u bytes) at their frozen offsets, %d-bit\n",
         (unsigned)sizeof(cuopr_host_api), (unsigned)sizeof(cuopr_note), 8 * WORD);
  return 0;
}
