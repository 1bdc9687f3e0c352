/*
 * Builds one loan in memory from lines of text, for a host that replays it in a call.
 * loan_read_line splits a line in place into tab-separated fields, picks the branch by the first
 * word and the number of fields, and either writes bytes into a record inside the loan or appends
 * an element to one of its growable arrays. Named fields go through a table that gives their
 * offset, width and form. The loan owns the appended texts, so loan_init must come before the
 * first line, and loan_free both releases them and makes the loan ready for the next one.
 */
#include "loan.h"

#include <errno.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cuopr/host_api.h"

/* The fields that a loan sets by name, where cuopr/records.h puts them. */
typedef struct field_place {
  const char* record;
  const char* name;
  /* Both count bytes, the offset from the start of the record. For text the width includes the
     closing NUL. */
  size_t offset, width;
  int form;
} field_place;

/* Pastes the three constant names from one stem: MSP_VALOR becomes CUOPR_MSP_VALOR_OFFSET,
   CUOPR_MSP_VALOR_WIDTH and CUOPR_MSP_VALOR_FORM. */
#define FIELD(record, name, macro) \
  { record, name, CUOPR_##macro##_OFFSET, CUOPR_##macro##_WIDTH, CUOPR_##macro##_FORM }

/* Names are matched byte for byte, so the case matters. A record listed here must also be known to
   record_buffer, or read_field refuses its fields before it searches this table. */
static const field_place kFields[] = {
    FIELD("MSP", "EMPLEADO", MSP_EMPLEADO),
    FIELD("MSP", "N_PRESTAMO", MSP_N_PRESTAMO),
    FIELD("MSP", "F_Prestamo", MSP_F_PRESTAMO),
    FIELD("MSP", "Valor", MSP_VALOR),
    FIELD("MSP", "Valor_P", MSP_VALOR_P),
    FIELD("MSP", "Clase", MSP_CLASE),
    FIELD("MSP", "I", MSP_I),
    FIELD("MSP", "Per_I", MSP_PER_I),
    FIELD("MSP", "F_Ult_Int", MSP_F_ULT_INT),
    FIELD("MSP", "Cuota", MSP_CUOTA),
    FIELD("MSP", "Porc_Cargo", MSP_PORC_CARGO),
    FIELD("MSP", "Base_Dias", MSP_BASE_DIAS),
    FIELD("CMP", "CPTO_K", CMP_CPTO_K),
    FIELD("CMP", "CPTO_I", CMP_CPTO_I),
    FIELD("CMP", "AjusteSld", CMP_AJUSTESLD),
    FIELD("CMP", "CPTO_A", CMP_CPTO_A),
    FIELD("CMP", "Valor_Min", CMP_VALOR_MIN),
    FIELD("CPR", "F_Ini", CPR_F_INI),
    FIELD("CPR", "F_Fin", CPR_F_FIN),
    FIELD("TNM", "Divisor", TNM_DIVISOR),
    FIELD("TNM", "Factor", TNM_FACTOR),
    FIELD("TNM", "Dias_Max", TNM_DIAS_MAX),
};

/* Serves the "size" lines. It covers more records than record_buffer does, because a handed size
   can be set even for records whose bytes no line fills. */
static const struct {
  const char* name;
  int32_t id;
} kRecordIds[] = {{"MSP", CUOPR_RECORD_MSP}, {"CMP", CUOPR_RECORD_CMP},    {"CPR", CUOPR_RECORD_CPR},
                  {"TNM", CUOPR_RECORD_TNM}, {"HSL", CUOPR_RECORD_HSL},    {"LIB", CUOPR_RECORD_LIB},
                  {"RRU", CUOPR_RECORD_RRU}, {"TAB_N", CUOPR_RECORD_TAB_N}};

void loan_init(loan* l) {
  memset(l, 0, sizeof *l);
  /* Zero would mean that the table LIB does not exist, so the default has to be set after the
     memset. */
  l->has_lib = 1;
  /* A zero left here would hand over every buffer with a size of 0 bytes. The ids serve as
     indexes, up to and including CUOPR_RECORD_TAB_N. */
  for (size_t i = 0; i <= CUOPR_RECORD_TAB_N; ++i) l->given_size[i] = GIVEN_WHOLE;
}

static void free_text(loan_text* t) { free(t->data); }

/* Frees the texts inside the elements before the arrays that hold them, as the pointers are lost
   with the arrays. */
void loan_free(loan* l) {
  for (size_t i = 0; i < l->variable_count; ++i) {
    free_text(&l->variables[i].concept_code);
    free_text(&l->variables[i].name);
    free_text(&l->variables[i].value);
  }
  for (size_t i = 0; i < l->system_variable_count; ++i) {
    free_text(&l->system_variables[i].name);
    free_text(&l->system_variables[i].value);
  }
  for (size_t i = 0; i < l->balance_count; ++i) free_text(&l->balances[i].concept_code);
  for (size_t i = 0; i < l->movement_count; ++i) {
    free_text(&l->movements[i].employee);
    free_text(&l->movements[i].loan_number);
    free_text(&l->movements[i].date);
    free_text(&l->movements[i].mark);
  }
  free(l->variables);
  free(l->system_variables);
  free(l->balances);
  free(l->movements);
  /* Clears the pointers and counts, so the loan can be filled again, and a second loan_free, as
     main makes at its end, finds nothing to release. */
  loan_init(l);
}

/* Ends the process when memory runs out, which is why neither PUSH nor copied has a failure for
   its callers to handle. */
static void* must(void* p) {
  if (p == NULL) {
    fprintf(stderr, "cuopr_c_host: out of memory\n");
    exit(1);
  }
  return p;
}

/* One more element at the end of a growable array. */
#define PUSH(array, count)                                                                                           \
  ((array) = must(realloc((array), ((count) + 1) * sizeof *(array))), memset(&(array)[(count)], 0, sizeof *(array)), \
   &(array)[(count)++])

/* The extra byte gives the copy a closing NUL and keeps the request above zero bytes, so an empty
   text also gets a block of its own. The size does not count the NUL. */
static loan_text copied(const char* data, size_t size) {
  loan_text t = {must(malloc(size + 1)), (uint32_t)size};
  memcpy(t.data, data, size);
  t.data[size] = '\0';
  return t;
}

/* Only spaces at the end are dropped; tabs and leading spaces stay. A text of nothing but spaces
   comes out with size 0. */
static size_t clipped_size(const char* text, size_t size) {
  while (size > 0 && text[size - 1] == ' ') --size;
  return size;
}

int loan_same_code(const char* a, size_t a_size, const char* b, size_t b_size) {
  a_size = clipped_size(a, a_size);
  b_size = clipped_size(b, b_size);
  /* The test for 0 keeps memcmp away from the pointers of empty texts. Two codes that are empty or
     all blanks count as the same. */
  return a_size == b_size && (a_size == 0 || memcmp(a, b, a_size) == 0);
}

/* The line's fields, split at tabs and unescaped in place (\t \n \r \\ \xNN). */
typedef struct line_fields {
  char* text[8];
  size_t size[8];
  size_t count;
} line_fields;

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* Unescaping only ever shortens a field, so writing at put never overtakes reading at i. The last
   field's NUL can land on line[size], so the caller must own that byte too. Returns 0 for a ninth
   field or a bad escape, and by then part of the line may already be rewritten. */
static int split_fields(char* line, size_t size, line_fields* out) {
  out->count = 0;
  size_t from = 0;
  /* The test is <= so that a tab at the very end still yields an empty last field: "salary" and a
     tab is 7 bytes, and the second round starts at 7 with nothing to read. */
  while (from <= size) {
    if (out->count == 8) return 0;
    size_t end = from;
    while (end < size && line[end] != '\t') ++end;
    size_t put = from;
    for (size_t i = from; i < end; ++i) {
      if (line[i] != '\\') {
        line[put++] = line[i];
        continue;
      }
      /* Steps onto the letter after the backslash; a backslash that ends the field has none and is
         refused. */
      if (++i == end) return 0;
      switch (line[i]) {
        case 't': line[put++] = '\t'; break;
        case 'n': line[put++] = '\n'; break;
        case 'r': line[put++] = '\r'; break;
        case '\\': line[put++] = '\\'; break;
        case 'x': {
          /* Both digits must lie before the end of this field, so an escape cannot reach across a
             tab. For \x41 the result is 4 * 16 + 1 = 65. */
          if (i + 2 >= end || hex_digit(line[i + 1]) < 0 || hex_digit(line[i + 2]) < 0) return 0;
          line[put++] = (char)(hex_digit(line[i + 1]) * 16 + hex_digit(line[i + 2]));
          i += 2;
          break;
        }
        default: return 0;
      }
    }
    line[put] = '\0'; /* over the tab, or inside the field when escapes made it shorter */
    out->text[out->count] = line + from;
    /* The size after unescaping, which may count NUL bytes written by \x00; later comparisons
       therefore go by size and not by strlen alone. */
    out->size[out->count] = put - from;
    ++out->count;
    from = end + 1;
  }
  return 1;
}

static int is(const line_fields* f, size_t i, const char* word) {
  return f->size[i] == strlen(word) && memcmp(f->text[i], word, f->size[i]) == 0;
}

/* An amount: a decimal number, or nan, inf, -inf. */
static int parse_amount(const char* text, size_t size, double* out) {
  if (size == 3 && memcmp(text, "nan", 3) == 0) return *out = NAN, 1;
  if (size == 3 && memcmp(text, "inf", 3) == 0) return *out = INFINITY, 1;
  if (size == 4 && memcmp(text, "-inf", 4) == 0) return *out = -INFINITY, 1;
  /* A NUL inside the field makes strlen shorter than size. Without this test strtod would stop
     there and the rest would go unseen. */
  if (size == 0 || strlen(text) != size) return 0;
  char* end = NULL;
  errno = 0;
  *out = strtod(text, &end);
  /* The whole field must have been used, and a number too large for a double, which strtod turns
     into infinity, is refused. Infinity is accepted only in the spellings matched above. */
  return end == text + size && isfinite(*out);
}

static int parse_long(const char* text, size_t size, int32_t* out) {
  if (size == 0 || strlen(text) != size) return 0;
  char* end = NULL;
  errno = 0;
  const long long value = strtoll(text, &end, 10);
  /* Refuses trailing characters, what overflows long long (errno) and what overflows 32 bits:
     2147483647 passes, 2147483648 does not. */
  if (end != text + size || errno != 0 || value < INT32_MIN || value > INT32_MAX) return 0;
  *out = (int32_t)value;
  return 1;
}

/* "YYYY-MM-DD" as day, month and year; the host's data holds only valid dates. */
static int parse_date(const char* text, size_t size, unsigned* day, unsigned* month, unsigned* year) {
  /* The length is tested first, so the fixed positions used from here on all lie inside the text. */
  if (size != 10 || text[4] != '-' || text[7] != '-') return 0;
  unsigned parts[3] = {0, 0, 0};
  const size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (size_t p = 0; p < 3; ++p)
    for (size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
      if (text[i] < '0' || text[i] > '9') return 0;
      /* "2024-03-05" gives the parts 2024, 3 and 5. Only the shape is checked here; read_field
         also refuses the line when cuopr_put_date returns 0. */
      parts[p] = parts[p] * 10 + (unsigned)(text[i] - '0');
    }
  *year = parts[0], *month = parts[1], *day = parts[2];
  return 1;
}

/* Hex digits into at most `room` bytes at out; the count of bytes, or -1. */
static long parse_hex(const char* text, size_t size, uint8_t* out, size_t room) {
  /* An odd digit or too many bytes is refused before anything is written. A wrong digit is met
     only in the loop, when the bytes before it are already in place. */
  if (size % 2 != 0 || size / 2 > room) return -1;
  for (size_t i = 0; i < size / 2; ++i) {
    const int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return -1;
    out[i] = (uint8_t)(high * 16 + low);
  }
  return (long)(size / 2);
}

/* Hands out a pointer into the loan itself, so writes through it change the loan directly. For a
   name outside the four it returns NULL and leaves *record_size alone. */
static uint8_t* record_buffer(loan* l, const char* name, size_t size, size_t* record_size) {
  static const char* names[] = {"MSP", "CMP", "CPR", "TNM"};
  uint8_t* buffers[] = {l->msp, l->cmp, l->cpr, l->tnm};
  const size_t sizes[] = {sizeof l->msp, sizeof l->cmp, sizeof l->cpr, sizeof l->tnm};
  for (size_t i = 0; i < 4; ++i)
    if (size == strlen(names[i]) && memcmp(name, names[i], size) == 0) return *record_size = sizes[i], buffers[i];
  return NULL;
}

/* Always returns LOAN_LINE_BAD, so a caller can set the message and leave in one statement. A
   message longer than error_size is cut. */
static enum loan_line bad(char* error, size_t error_size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(error, error_size, format, args);
  va_end(args);
  return LOAN_LINE_BAD;
}

/* Finds the record first, then the entry of kFields with that record and name, and converts the
   value by the entry's form. An unknown record skips the loop and ends in the same message as an
   unknown field. */
static enum loan_line read_field(loan* l, const line_fields* f, char* error, size_t error_size) {
  size_t record_size = 0;
  uint8_t* record = record_buffer(l, f->text[1], f->size[1], &record_size);
  for (size_t i = 0; record != NULL && i < sizeof kFields / sizeof kFields[0]; ++i) {
    const field_place* p = &kFields[i];
    if (strcmp(p->record, f->text[1]) != 0 || !is(f, 2, p->name)) continue;
    uint8_t* at = record + p->offset;
    const char* value = f->text[3];
    const size_t size = f->size[3];
    double amount = 0.0;
    int32_t whole = 0;
    unsigned day = 0, month = 0, year = 0;
    switch (p->form) {
      case CUOPR_FORM_REAL:
        if (!parse_amount(value, size, &amount)) return bad(error, error_size, "%s.%s: no amount", p->record, p->name);
        cuopr_put_real(at, amount);
        return LOAN_LINE_READ;
      case CUOPR_FORM_LONG:
        if (!parse_long(value, size, &whole)) return bad(error, error_size, "%s.%s: no LONG", p->record, p->name);
        cuopr_put_long(at, whole);
        return LOAN_LINE_READ;
      case CUOPR_FORM_DATE:
        /* An empty value stands for no date and is stored as four zero bytes. */
        if (size == 0) return memset(at, 0, 4), LOAN_LINE_READ;
        if (!parse_date(value, size, &day, &month, &year) || !cuopr_put_date(at, day, month, year))
          return bad(error, error_size, "%s.%s: no date YYYY-MM-DD", p->record, p->name);
        return LOAN_LINE_READ;
      default:
        /* One byte of the width is kept for the NUL, so a field of width 11 would take at most 10
           bytes. */
        if (size > p->width - 1)
          return bad(error, error_size, "%s.%s: text of %lu bytes is longer than its field (at most %lu)", p->record,
                     p->name, (unsigned long)size, (unsigned long)(p->width - 1));
        cuopr_put_nul_text(at, p->width, value, size);
        return LOAN_LINE_READ;
    }
  }
  return bad(error, error_size, "no field %s.%s", f->text[1], f->text[2]);
}

/* Changes the line's bytes while splitting it. A known first word with the wrong number of fields
   matches no branch and mostly falls through to the last message. */
enum loan_line loan_read_line(loan* l, char* line, size_t size, char* error, size_t error_size) {
  line_fields f;
  if (size == 0 || line[0] == '#') return LOAN_LINE_READ;
  /* Field 0 exists after a successful split, and the tests below check the count before they use a
     later field. */
  if (!split_fields(line, size, &f)) return bad(error, error_size, "a bad escape or too many fields");
  size_t record_size = 0;
  uint8_t* record = NULL;
  double amount = 0.0;
  if (is(&f, 0, "call") && f.count == 1) return LOAN_LINE_CALL;
  if (is(&f, 0, "field") && f.count == 4) return read_field(l, &f, error, error_size);
  if (is(&f, 0, "record") && f.count == 3 && (record = record_buffer(l, f.text[1], f.size[1], &record_size)) != NULL) {
    /* Hex shorter than the record fills only its start; the bytes behind it keep what earlier
       lines put there. */
    if (parse_hex(f.text[2], f.size[2], record, record_size) < 0)
      return bad(error, error_size, "%s: no hex of at most %lu bytes", f.text[1], (unsigned long)record_size);
    return LOAN_LINE_READ;
  }
  if (is(&f, 0, "bytes") && f.count == 4 && (record = record_buffer(l, f.text[1], f.size[1], &record_size)) != NULL) {
    char* end = NULL;
    const unsigned long offset = strtoul(f.text[2], &end, 10);
    /* The offset is compared with the record size before the subtraction, which would otherwise
       wrap to a huge room. An offset equal to the size leaves room for empty hex only. */
    if (end == f.text[2] || *end != '\0' || offset > record_size ||
        parse_hex(f.text[3], f.size[3], record + offset, record_size - offset) < 0)
      return bad(error, error_size, "%s: no hex that fits at offset %s", f.text[1], f.text[2]);
    return LOAN_LINE_READ;
  }
  if (is(&f, 0, "salary") && f.count == 2) {
    if (!parse_amount(f.text[1], f.size[1], &l->salary_base)) return bad(error, error_size, "salary: no amount");
    l->has_salary = 1;
    return LOAN_LINE_READ;
  }
  if (is(&f, 0, "variable") && f.count == 4) {
    loan_variable* v = PUSH(l->variables, l->variable_count);
    /* Stored without trailing blanks, while the name and value keep every byte. */
    v->concept_code = copied(f.text[1], clipped_size(f.text[1], f.size[1]));
    v->name = copied(f.text[2], f.size[2]);
    v->value = copied(f.text[3], f.size[3]);
    return LOAN_LINE_READ;
  }
  if (is(&f, 0, "system") && f.count == 3) {
    loan_system_variable* v = PUSH(l->system_variables, l->system_variable_count);
    v->name = copied(f.text[1], f.size[1]);
    v->value = copied(f.text[2], f.size[2]);
    return LOAN_LINE_READ;
  }
  if (is(&f, 0, "balance") && f.count == 3) {
    if (!parse_amount(f.text[2], f.size[2], &amount)) return bad(error, error_size, "balance: no amount");
    loan_balance* b = PUSH(l->balances, l->balance_count);
    b->concept_code = copied(f.text[1], clipped_size(f.text[1], f.size[1]));
    b->amount = amount;
    return LOAN_LINE_READ;
  }
  if (is(&f, 0, "lib") && f.count == 7) {
    double valor = 0.0, abono = 0.0;
    /* Both amounts are parsed before PUSH, so a refused line leaves no half-filled movement in the
       array. */
    if (!parse_amount(f.text[4], f.size[4], &valor) || !parse_amount(f.text[5], f.size[5], &abono))
      return bad(error, error_size, "lib: no amount");
    loan_movement* m = PUSH(l->movements, l->movement_count);
    m->employee = copied(f.text[1], f.size[1]);
    m->loan_number = copied(f.text[2], f.size[2]);
    m->date = copied(f.text[3], f.size[3]);
    m->valor = valor;
    m->abono = abono;
    m->mark = copied(f.text[6], f.size[6]);
    return LOAN_LINE_READ;
  }
  if (is(&f, 0, "no-lib") && f.count == 1) return l->has_lib = 0, LOAN_LINE_READ;
  if (is(&f, 0, "stop") && f.count == 2 && (is(&f, 1, "end") || is(&f, 1, "go-on")))
    return l->stop_answer_end = is(&f, 1, "end"), LOAN_LINE_READ;
  if (is(&f, 0, "queue-entry") && f.count == 2) {
    if (parse_hex(f.text[1], f.size[1], l->queue_entry, sizeof l->queue_entry) < 0)
      return bad(error, error_size, "queue-entry: no hex of at most %d bytes", CUOPR_TAB_N_SIZE);
    return LOAN_LINE_READ;
  }
  if (is(&f, 0, "rru") && f.count == 2) {
    if (parse_hex(f.text[1], f.size[1], l->rru, sizeof l->rru) < 0)
      return bad(error, error_size, "rru: no hex of at most %d bytes", CUOPR_RRU_SIZE);
    return LOAN_LINE_READ;
  }
  if (is(&f, 0, "size") && f.count == 3) {
    for (size_t i = 0; i < sizeof kRecordIds / sizeof kRecordIds[0]; ++i) {
      if (!is(&f, 1, kRecordIds[i].name)) continue;
      int32_t given = 0;
      if (is(&f, 2, "none"))
        given = GIVEN_NONE;
      else if (!parse_long(f.text[2], f.size[2], &given) || given < 0)
        return bad(error, error_size, "size: no size or none");
      /* A size of 0 differs from none: the host then hands over the buffer with 0 bytes instead of
         a null pointer. */
      l->given_size[kRecordIds[i].id] = given;
      return LOAN_LINE_READ;
    }
    return bad(error, error_size, "size: no record %s", f.text[1]);
  }
  return bad(error, error_size, "not a line of a loan: %.*s", (int)f.size[0], f.text[0]);
}
