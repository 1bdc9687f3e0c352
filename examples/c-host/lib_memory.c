/* LIB without a database: the movements of the current employee and loan, in FECHA order
 * with no date first, movements of one date in the loan's order; the statement is not read. */
#include <stdlib.h>
#include <string.h>

#include "cuopr/records.h"
#include "lib_statement.h"

static const loan* movements_of = NULL;
static const loan_movement** rows = NULL; /* of the last statement */
static size_t row_count = 0, next_row = 0;

int lib_open(const loan* l) {
  movements_of = l;
  rows = l->movement_count > 0 ? malloc(l->movement_count * sizeof *rows) : NULL;
  return l->movement_count == 0 || rows != NULL;
}

void lib_close(void) {
  free(rows);
  rows = NULL;
  row_count = next_row = 0;
}

static int same(const loan_text* t, const uint8_t* field, size_t width) {
  const size_t size = cuopr_get_nul_text(field, width);
  return t->size == size && (size == 0 || memcmp(t->data, field, size) == 0);
}

/* Dates "YYYY-MM-DD" sort as texts; no date comes first. */
static int before(const loan_text* a, const loan_text* b) {
  const size_t common = a->size < b->size ? a->size : b->size;
  const int order = common ? memcmp(a->data, b->data, common) : 0;
  return order < 0 || (order == 0 && a->size < b->size);
}

int lib_run(const char* statement, uint32_t size, const uint8_t* msp, text_buffer* error, text_buffer* driver_error) {
  (void)statement, (void)size;
  row_count = next_row = 0;
  if (!movements_of->has_lib) {
    text_append_string(error, "no such table: LIB");
    text_append_string(driver_error, "SQLite error 1: SQL logic error");
    return 0;
  }
  for (size_t i = 0; i < movements_of->movement_count; ++i) {
    const loan_movement* m = &movements_of->movements[i];
    if (!same(&m->employee, msp + CUOPR_MSP_EMPLEADO_OFFSET, CUOPR_MSP_EMPLEADO_WIDTH) ||
        !same(&m->loan_number, msp + CUOPR_MSP_N_PRESTAMO_OFFSET, CUOPR_MSP_N_PRESTAMO_WIDTH))
      continue;
    size_t at = row_count++; /* insertion sort, which keeps rows of one date in order */
    while (at > 0 && before(&m->date, &rows[at - 1]->date)) {
      rows[at] = rows[at - 1];
      --at;
    }
    rows[at] = m;
  }
  return 1;
}

int lib_fetch(uint8_t* lib_buffer, uint32_t size) {
  if (next_row >= row_count) return 0;
  const loan_movement* m = rows[next_row++];
  memset(lib_buffer, 0, size);
  cuopr_put_real(lib_buffer + CUOPR_LIB_VALOR_OFFSET, m->valor);
  cuopr_put_real(lib_buffer + CUOPR_LIB_ABONO_OFFSET, m->abono);
  cuopr_put_nul_text(lib_buffer + CUOPR_LIB_MARCA_OFFSET, CUOPR_LIB_MARCA_WIDTH, m->mark.data, m->mark.size);
  return 1;
}
