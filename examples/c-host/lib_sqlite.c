/* LIB on SQLite: an in-memory table of the loan's movements, and the module's statement run on
 * it as it stands. */
#include <math.h>
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>

#include "cuopr/records.h"
#include "lib_statement.h"

/* Carries a loan's movements through an in-memory SQLite table and hands back the rows of a query
   one at a time as LIB records. lib_open comes first and fills the table, lib_run prepares the
   query, and lib_fetch steps it. The calls share one connection and one prepared statement, so a
   new lib_run drops the rows still unread from the last one. */
static sqlite3* db = NULL;
static sqlite3_stmt* rows = NULL;
enum { VALOR, ABONO, MARCA };
/* An index of -1 means the result lacks that column: an amount then reads as 0.0 and the mark
   stays zeroed. */
static int columns[3] = {-1, -1, -1}; /* where the statement's result has Valor, Abono, Marca */

int lib_open(const loan* l) {
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    fprintf(stderr, "cuopr_c_host: SQLite: %s\n", db ? sqlite3_errmsg(db) : "out of memory");
    return 0;
  }
  /* Without LIB the table is not created, so opening succeeds and a later statement on LIB fails
     in lib_run with SQLite's own error. */
  if (!l->has_lib) return 1;
  /* Amounts in columns without a type, which keep every REAL bit (-0.0 too). */
  sqlite3_stmt* insert = NULL;
  if (sqlite3_exec(db, "CREATE TABLE LIB (EMPLEADO TEXT, N_PRESTAMO TEXT, FECHA TEXT, Valor, Abono, Marca TEXT)", NULL,
                   NULL, NULL) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "INSERT INTO LIB VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &insert, NULL) != SQLITE_OK) {
    fprintf(stderr, "cuopr_c_host: SQLite: %s\n", sqlite3_errmsg(db));
    return 0;
  }
  for (size_t i = 0; i < l->movement_count; ++i) {
    const loan_movement* m = &l->movements[i];
    const double amounts[2] = {m->valor, m->abono};
    /* A statement that has been stepped takes new bindings only after a reset. */
    sqlite3_reset(insert);
    sqlite3_bind_text(insert, 1, m->employee.data, (int)m->employee.size, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, m->loan_number.data, (int)m->loan_number.size, SQLITE_STATIC);
    /* An empty date becomes NULL, which SQLite sorts before every text in ascending order, so
       undated movements come first. */
    if (m->date.size > 0)
      sqlite3_bind_text(insert, 3, m->date.data, (int)m->date.size, SQLITE_STATIC);
    else
      sqlite3_bind_null(insert, 3);
    for (int a = 0; a < 2; ++a) {
      /* Bound as a double, NaN would be stored as NULL and read back as 0.0; amount_at turns the
         text "nan" back into NaN. */
      if (isnan(amounts[a])) /* SQLite keeps no NaN */
        sqlite3_bind_text(insert, 4 + a, "nan", 3, SQLITE_STATIC);
      else
        sqlite3_bind_double(insert, 4 + a, amounts[a]);
    }
    sqlite3_bind_text(insert, 6, m->mark.data, (int)m->mark.size, SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) {
      fprintf(stderr, "cuopr_c_host: SQLite: %s\n", sqlite3_errmsg(db));
      sqlite3_finalize(insert);
      return 0;
    }
  }
  sqlite3_finalize(insert);
  return 1;
}

void lib_close(void) {
  /* The statement goes before the connection, because sqlite3_close refuses to close while one is
     still open. */
  sqlite3_finalize(rows);
  rows = NULL;
  sqlite3_close(db);
  db = NULL;
}

static void set_driver_error(text_buffer* driver_error, int code) {
  char text[160];
  snprintf(text, sizeof text, "SQLite error %d: %s", code, sqlite3_errstr(code));
  text_append_string(driver_error, text);
}

int lib_run(const char* statement, uint32_t size, const uint8_t* msp, text_buffer* error, text_buffer* driver_error) {
  (void)msp;
  sqlite3_finalize(rows);
  rows = NULL;
  const char* tail = NULL;
  if (sqlite3_prepare_v2(db, statement, (int)size, &rows, &tail) != SQLITE_OK) {
    text_append_string(error, sqlite3_errmsg(db));
    set_driver_error(driver_error, sqlite3_errcode(db));
    sqlite3_finalize(rows);
    rows = NULL;
    return 0;
  }
  /* The file serves queries: one statement that changes nothing. */
  const char* end = statement + size;
  while (tail != NULL && tail < end && strchr(" \t\r\n;", *tail) != NULL) ++tail;
  /* Prepare compiles the first statement only and leaves tail behind it. Trailing blanks and
     semicolons are skipped, so "Select 1; " reaches end, while "Select 1; Select 2" stops at the
     second Select and is refused. An empty text leaves rows NULL. */
  if (rows == NULL || tail != end || !sqlite3_stmt_readonly(rows)) {
    text_append_string(error, "LIB runs a single query only");
    set_driver_error(driver_error, SQLITE_AUTH);
    sqlite3_finalize(rows);
    rows = NULL;
    return 0;
  }
  static const char* names[3] = {"Valor", "Abono", "Marca"};
  for (int c = 0; c < 3; ++c) {
    columns[c] = -1;
    /* Names match without regard to case; of duplicates, the last one counts. */
    for (int i = 0; i < sqlite3_column_count(rows); ++i)
      if (sqlite3_stricmp(sqlite3_column_name(rows, i), names[c]) == 0) columns[c] = i;
  }
  return 1;
}

static double amount_at(int column) {
  if (column < 0) return 0.0;
  switch (sqlite3_column_type(rows, column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return sqlite3_column_double(rows, column);
    case SQLITE_TEXT: {
      const char* text = (const char*)sqlite3_column_text(rows, column);
      if (strcmp(text, "nan") == 0) return NAN;
      if (strcmp(text, "inf") == 0) return INFINITY;
      if (strcmp(text, "-inf") == 0) return -INFINITY;
      return 0.0;
    }
    default: return 0.0;
  }
}

int lib_fetch(uint8_t* lib_buffer, uint32_t size) {
  if (rows == NULL) return 0;
  if (sqlite3_step(rows) != SQLITE_ROW) {
    /* With rows NULL, a further call returns 0 instead of starting the query again. */
    sqlite3_finalize(rows);
    rows = NULL;
    return 0;
  }
  memset(lib_buffer, 0, size);
  cuopr_put_real(lib_buffer + CUOPR_LIB_VALOR_OFFSET, amount_at(columns[VALOR]));
  cuopr_put_real(lib_buffer + CUOPR_LIB_ABONO_OFFSET, amount_at(columns[ABONO]));
  if (columns[MARCA] >= 0) {
    /* The text is fetched before its size, so that the byte count is that of the converted text. */
    const char* mark = (const char*)sqlite3_column_text(rows, columns[MARCA]);
    const int mark_size = sqlite3_column_bytes(rows, columns[MARCA]);
    cuopr_put_nul_text(lib_buffer + CUOPR_LIB_MARCA_OFFSET, CUOPR_LIB_MARCA_WIDTH, mark ? mark : "",
                       mark ? (size_t)mark_size : 0);
  }
  return 1;
}
