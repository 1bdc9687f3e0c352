/* cuopr/records.h against the host's record formats, written out here field by field as
 * (record, field, offset, width, form), and its storage-form helpers against the bytes that
 * each form must give on any machine. Plain C, as a host's own code would include it. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "cuopr/records.h"

/* One field's place in its record. The hand-written table and the one built from the header share
   this type, so check_layout can compare them member by member. */
struct field_layout {
  const char* record;
  const char* field;
  unsigned offset;
  unsigned width;
  int form;
};

/* The record formats, by hand. Widths given by the formats as a bound or a minimum
 * (MSP:N_PRESTAMO at most 57, MSP:Base_Dias and LIB:Marca 2 or more) are the ones the
 * module reads: 57, 15 and 18. */
static const struct field_layout expected[] = {
    {"MSP", "EMPLEADO", 0, 21, CUOPR_FORM_NUL_TEXT},
    {"MSP", "N_PRESTAMO", 21, 57, CUOPR_FORM_NUL_TEXT},
    {"MSP", "F_Prestamo", 78, 4, CUOPR_FORM_DATE},
    {"MSP", "Valor", 82, 8, CUOPR_FORM_REAL},
    {"MSP", "Valor_P", 98, 8, CUOPR_FORM_REAL},
    {"MSP", "Clase", 127, 2, CUOPR_FORM_NUL_TEXT},
    {"MSP", "I", 129, 8, CUOPR_FORM_REAL},
    {"MSP", "Per_I", 145, 4, CUOPR_FORM_LONG},
    {"MSP", "F_Ult_Int", 161, 4, CUOPR_FORM_DATE},
    {"MSP", "Cuota", 167, 8, CUOPR_FORM_REAL},
    {"MSP", "Porc_Cargo", 175, 8, CUOPR_FORM_REAL},
    {"MSP", "Base_Dias", 185, 15, CUOPR_FORM_NUL_TEXT},
    {"CMP", "CPTO_K", 36, 5, CUOPR_FORM_NUL_TEXT},
    {"CMP", "CPTO_I", 46, 5, CUOPR_FORM_NUL_TEXT},
    {"CMP", "AjusteSld", 51, 8, CUOPR_FORM_REAL},
    {"CMP", "CPTO_A", 69, 5, CUOPR_FORM_NUL_TEXT},
    {"CMP", "Valor_Min", 82, 8, CUOPR_FORM_REAL},
    {"CPR", "F_Ini", 203, 4, CUOPR_FORM_DATE},
    {"CPR", "F_Fin", 207, 4, CUOPR_FORM_DATE},
    {"TNM", "Divisor", 36, 8, CUOPR_FORM_REAL},
    {"TNM", "Factor", 44, 8, CUOPR_FORM_REAL},
    {"TNM", "Dias_Max", 52, 8, CUOPR_FORM_REAL},
    {"HSL", "Base", 29, 8, CUOPR_FORM_REAL},
    {"LIB", "Valor", 64, 8, CUOPR_FORM_REAL},
    {"LIB", "Abono", 72, 8, CUOPR_FORM_REAL},
    {"LIB", "Marca", 82, 18, CUOPR_FORM_NUL_TEXT},
    {"RRU", "Texto", 0, 1500, CUOPR_FORM_FIXED_TEXT},
    {"TAB_N", "TN_Cpto", 0, 5, CUOPR_FORM_NUL_TEXT},
    {"TAB_N", "TN_Valor", 13, 8, CUOPR_FORM_REAL},
};

/* Pastes NAME into the three macro names of a field: MSP_I gives CUOPR_MSP_I_OFFSET,
   CUOPR_MSP_I_WIDTH and CUOPR_MSP_I_FORM. A field that the header does not define therefore stops
   the build instead of failing at run time. */
#define FIELD(record, field, NAME) \
  { record, field, CUOPR_##NAME##_OFFSET, CUOPR_##NAME##_WIDTH, CUOPR_##NAME##_FORM }

/* Must keep the order of expected, because check_layout pairs the two tables by index and does not
   compare the names. A row out of place is reported as a wrong layout under the name that expected
   has there. */
static const struct field_layout in_header[] = {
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
    FIELD("HSL", "Base", HSL_BASE),
    FIELD("LIB", "Valor", LIB_VALOR),
    FIELD("LIB", "Abono", LIB_ABONO),
    FIELD("LIB", "Marca", LIB_MARCA),
    FIELD("RRU", "Texto", RRU_TEXTO),
    FIELD("TAB_N", "TN_Cpto", TAB_N_TN_CPTO),
    FIELD("TAB_N", "TN_Valor", TAB_N_TN_VALOR),
};

/* min_size must equal the end of the record's last listed field; reference_size may be larger,
   since a host's record can go on after it. */
static const struct {
  const char* record;
  unsigned min_size;
  unsigned reference_size;
} sizes[] = {
    {"MSP", CUOPR_MSP_MIN_SIZE, CUOPR_MSP_SIZE}, {"CMP", CUOPR_CMP_MIN_SIZE, CUOPR_CMP_SIZE},
    {"CPR", CUOPR_CPR_MIN_SIZE, CUOPR_CPR_SIZE}, {"TNM", CUOPR_TNM_MIN_SIZE, CUOPR_TNM_SIZE},
    {"HSL", CUOPR_HSL_MIN_SIZE, CUOPR_HSL_SIZE}, {"LIB", CUOPR_LIB_MIN_SIZE, CUOPR_LIB_SIZE},
    {"RRU", CUOPR_RRU_MIN_SIZE, CUOPR_RRU_SIZE}, {"TAB_N", CUOPR_TAB_N_MIN_SIZE, CUOPR_TAB_N_SIZE},
};

/* Works on arrays only; on a pointer it would divide the pointer's own size. */
#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

/* Counts failures across the checks, which carry on after one, so a single run reports them all
   and main derives the exit status from it. */
static int failures = 0;

static void fail(const char* what) {
  printf("FAIL: %s\n", what);
  ++failures;
}

static void expect_bytes(const char* what, const uint8_t* got, const uint8_t* wanted, size_t n) {
  if (memcmp(got, wanted, n) == 0) return;
  printf("FAIL: %s: calculated", what);
  for (size_t i = 0; i < n; ++i) printf(" %02x", got[i]);
  printf(", expected");
  for (size_t i = 0; i < n; ++i) printf(" %02x", wanted[i]);
  printf("\n");
  ++failures;
}

static void check_layout(void) {
  if (COUNT(in_header) != COUNT(expected)) fail("the header and the formats list other fields");
  /* Bounded by both tables, so that a difference in length, already reported above, does not lead
     to a read past the shorter one. */
  for (size_t i = 0; i < COUNT(expected) && i < COUNT(in_header); ++i) {
    const struct field_layout* e = &expected[i];
    const struct field_layout* h = &in_header[i];
    if (h->offset != e->offset || h->width != e->width || h->form != e->form) {
      printf("FAIL: %s:%s: calculated offset %u width %u form %d, expected offset %u width %u form %d\n", e->record,
             e->field, h->offset, h->width, h->form, e->offset, e->width, e->form);
      ++failures;
    }
  }
  for (size_t r = 0; r < COUNT(sizes); ++r) {
    /* Takes the highest offset plus width, whatever the order of the rows. For MSP that is
       Base_Dias, 185 + 15 = 200; for LIB it is Marca, 82 + 18 = 100. */
    unsigned end = 0;
    for (size_t i = 0; i < COUNT(expected); ++i)
      if (strcmp(expected[i].record, sizes[r].record) == 0 && expected[i].offset + expected[i].width > end)
        end = expected[i].offset + expected[i].width;
    if (sizes[r].min_size != end) {
      printf("FAIL: %s: minimum size %u, but its last field ends at %u\n", sizes[r].record, sizes[r].min_size, end);
      ++failures;
    }
    if (sizes[r].reference_size < sizes[r].min_size) {
      printf("FAIL: %s: the reference host's record is shorter than the minimum\n", sizes[r].record);
      ++failures;
    }
  }
}

static void check_numbers(void) {
  uint8_t field[8];
  /* 1.0 is 0x3FF0000000000000 as an IEEE double, stored lowest byte first. */
  static const uint8_t one[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  cuopr_put_real(field, 1.0);
  expect_bytes("REAL 1.0", field, one, 8);
  /* -0.1 has no exact binary form: it rounds to 0xBFB999999999999A, so every byte of the field is
     nonzero and the sign is tested too. */
  static const uint8_t minus_tenth[8] = {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0xBF};
  cuopr_put_real(field, -0.1);
  expect_bytes("REAL -0.1", field, minus_tenth, 8);
  /* Exact comparison is right here, as the bytes are those of the same double and no arithmetic
     comes between. */
  if (cuopr_get_real(minus_tenth) != -0.1) fail("REAL -0.1 read back");
  /* NaN is unequal even to itself, so only isnan can check it; its bit pattern is left open. */
  cuopr_put_real(field, NAN);
  if (!isnan(cuopr_get_real(field))) fail("REAL NaN read back");

  /* -2 is 0xFFFFFFFE in two's complement, again lowest byte first. */
  static const uint8_t minus_two[4] = {0xFE, 0xFF, 0xFF, 0xFF};
  cuopr_put_long(field, -2);
  expect_bytes("LONG -2", field, minus_two, 4);
  /* Four different bytes, so that any swap in the reading order gives another number. */
  static const uint8_t big[4] = {0x78, 0x56, 0x34, 0x12};
  if (cuopr_get_long(big) != 0x12345678) fail("LONG 0x12345678 read");
  /* Only the sign bit is set, the case where assembling the bytes could go wrong in a signed type. */
  static const uint8_t lowest[4] = {0, 0, 0, 0x80};
  if (cuopr_get_long(lowest) != INT32_MIN) fail("LONG -2147483648 read");
}

static void check_dates(void) {
  /* The 9s make a byte that the call fails to write show up in the comparison. */
  uint8_t field[4] = {9, 9, 9, 9};
  /* One byte each for day and month, then the year in two, low byte first: 2023 is 0x07E7, hence
     E7 07. */
  static const uint8_t ides[4] = {15, 3, 0xE7, 0x07};
  if (!cuopr_put_date(field, 15, 3, 2023)) fail("DATE 2023-03-15 refused");
  expect_bytes("DATE 2023-03-15", field, ides, 4);
  unsigned day = 0, month = 0, year = 0;
  /* 65535, or 0xFFFF, is the largest year that two bytes hold. */
  static const uint8_t last[4] = {31, 12, 0xFF, 0xFF};
  cuopr_get_date(last, &day, &month, &year);
  if (day != 31 || month != 12 || year != 65535) fail("DATE 65535-12-31 read");
  static const uint8_t none[4] = {0, 0, 0, 0};
  /* Day, month and year all zero stand for no date and must be accepted, though they name no
     calendar day. */
  if (!cuopr_put_date(field, 0, 0, 0)) fail("no date refused");
  expect_bytes("no date", field, none, 4);
  /* 65536 needs a third byte for the year and 256 a second one for the day. Cut to fit, both would
     become 0, so the call must refuse them and leave the field with the zeros of the step before. */
  if (cuopr_put_date(field, 1, 1, 65536) || cuopr_put_date(field, 256, 1, 2000)) fail("DATE past its bytes stored");
  expect_bytes("DATE refused leaves the field", field, none, 4);
}

static void check_texts(void) {
  uint8_t field[5];
  /* The filler shows which bytes are written: "K01" and its NUL take four, and the fifth must
     still be x. */
  memset(field, 'x', sizeof field);
  if (cuopr_put_nul_text(field, 5, "K01", 3) != 3) fail("NUL text K01 not stored whole");
  expect_bytes("NUL text K01", field, (const uint8_t*)"K01\0x", 5);
  if (cuopr_get_nul_text(field, 5) != 3) fail("NUL text K01 length");
  /* One of the 5 bytes is kept for the NUL, so 4 of the 6 characters fit, and the return value
     tells how many were stored. */
  if (cuopr_put_nul_text(field, 5, "ABCDEF", 6) != 4) fail("NUL text cut to 4");
  expect_bytes("NUL text cut", field, (const uint8_t*)"ABCD\0", 5);
  /* With no NUL in the field, the reader must stop at the width and not run on into the next
     field. */
  static const uint8_t full[3] = {'a', 'b', 'c'};
  if (cuopr_get_nul_text(full, 3) != 3) fail("NUL text without a NUL is its whole width");

  uint8_t line[6];
  /* Fixed text has no NUL: the 4 bytes left after "ab" are filled with spaces, and the length read
     back leaves those out. */
  if (cuopr_put_fixed_text(line, 6, "ab", 2) != 2) fail("fixed text ab not stored whole");
  expect_bytes("fixed text ab", line, (const uint8_t*)"ab    ", 6);
  if (cuopr_get_fixed_text(line, 6) != 2) fail("fixed text ab length");
  /* Without a terminator all 6 bytes carry text, so 8 characters are cut to 6, not 5. */
  if (cuopr_put_fixed_text(line, 6, "abcdefgh", 8) != 6) fail("fixed text cut to 6");
  expect_bytes("fixed text cut", line, (const uint8_t*)"abcdef", 6);
  memset(line, ' ', sizeof line);
  if (cuopr_get_fixed_text(line, 6) != 0) fail("blank fixed text is empty");
}

int main(void) {
  check_layout();
  check_numbers();
  check_dates();
  check_texts();
  if (failures == 0)
    printf("records.h: %u fields, %u records, storage forms: all as the formats give them\n", (unsigned)COUNT(expected),
           (unsigned)COUNT(sizes));
  return failures == 0 ? 0 : 1;
}
