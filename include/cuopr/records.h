/*
 * cuopr/records.h: the fields of the host's records that the CUOPR module touches.
 *
 * For each field: its offset in the record buffer, its width in bytes and its storage form
 * (CUOPR_<RECORD>_<FIELD>_OFFSET, _WIDTH, _FORM). For each record: CUOPR_<RECORD>_MIN_SIZE,
 * the end of the last field that the module touches, which is the least that a buffer must
 * hold (a shorter one is refused: the call does nothing and says why), beside
 * CUOPR_<RECORD>_SIZE, the size of the reference host's record. The bytes between the fields
 * named here are the host's other fields; the module neither reads nor writes them.
 *
 * Storage forms, all little-endian:
 *   REAL            8 bytes: IEEE 754 double
 *   LONG            4 bytes: signed 32-bit integer
 *   DATE            4 bytes: day of the month (1-31), month (1-12), then the full year as an
 *                   unsigned 16-bit integer; four zero bytes mean no date
 *   NUL text of n   at most n - 1 bytes of text followed by a NUL; bytes after the NUL do
 *                   not count, and a text with no NUL in its n bytes is all n of them
 *   fixed text of n exactly n bytes, filled on the right with blanks, no terminator
 * Texts are bytes in the host's code page, passed through as they are; widths count bytes.
 *
 * The cuopr_put_* and cuopr_get_* helpers write and read one field at `field`, the address
 * of its first byte (record + offset), the same bytes on every machine. They check nothing
 * about the record: the caller gives a buffer that holds the whole field.
 *
 * Where a width is a bound or a minimum of the host's formats (MSP:N_PRESTAMO at most 57,
 * MSP:Base_Dias and LIB:Marca 2 or more), the width given is the one this module reads.
 */
#ifndef CUOPR_RECORDS_H
#define CUOPR_RECORDS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

enum cuopr_storage_form {
  CUOPR_FORM_REAL = 1,
  CUOPR_FORM_LONG = 2,
  CUOPR_FORM_DATE = 3,
  CUOPR_FORM_NUL_TEXT = 4,
  CUOPR_FORM_FIXED_TEXT = 5
};

/* MSP, the loan master: the current loan. The module writes MSP:Per_I and MSP:F_Ult_Int
 * (elapsed-days interest, when they are empty) and nothing else of it. */
#define CUOPR_MSP_EMPLEADO_OFFSET 0 /* employee code */
#define CUOPR_MSP_EMPLEADO_WIDTH 21
#define CUOPR_MSP_EMPLEADO_FORM CUOPR_FORM_NUL_TEXT
#define CUOPR_MSP_N_PRESTAMO_OFFSET 21 /* loan number */
#define CUOPR_MSP_N_PRESTAMO_WIDTH 57
#define CUOPR_MSP_N_PRESTAMO_FORM CUOPR_FORM_NUL_TEXT
#define CUOPR_MSP_F_PRESTAMO_OFFSET 78 /* loan date */
#define CUOPR_MSP_F_PRESTAMO_WIDTH 4
#define CUOPR_MSP_F_PRESTAMO_FORM CUOPR_FORM_DATE
#define CUOPR_MSP_VALOR_OFFSET 82 /* loan amount */
#define CUOPR_MSP_VALOR_WIDTH 8
#define CUOPR_MSP_VALOR_FORM CUOPR_FORM_REAL
#define CUOPR_MSP_VALOR_P_OFFSET 98 /* amount added in the class-P charge */
#define CUOPR_MSP_VALOR_P_WIDTH 8
#define CUOPR_MSP_VALOR_P_FORM CUOPR_FORM_REAL
#define CUOPR_MSP_CLASE_OFFSET 127 /* loan class, one character: "A", "V" or "P" */
#define CUOPR_MSP_CLASE_WIDTH 2
#define CUOPR_MSP_CLASE_FORM CUOPR_FORM_NUL_TEXT
#define CUOPR_MSP_I_OFFSET 129 /* yearly interest rate in percent */
#define CUOPR_MSP_I_WIDTH 8
#define CUOPR_MSP_I_FORM CUOPR_FORM_REAL
#define CUOPR_MSP_PER_I_OFFSET 145 /* interest period in days; written when it holds 0 */
#define CUOPR_MSP_PER_I_WIDTH 4
#define CUOPR_MSP_PER_I_FORM CUOPR_FORM_LONG
#define CUOPR_MSP_F_ULT_INT_OFFSET 161 /* date of the last interest; written when it holds none */
#define CUOPR_MSP_F_ULT_INT_WIDTH 4
#define CUOPR_MSP_F_ULT_INT_FORM CUOPR_FORM_DATE
#define CUOPR_MSP_CUOTA_OFFSET 167 /* installment: an amount, or a percentage of HSL:Base */
#define CUOPR_MSP_CUOTA_WIDTH 8
#define CUOPR_MSP_CUOTA_FORM CUOPR_FORM_REAL
#define CUOPR_MSP_PORC_CARGO_OFFSET 175 /* percentage rate of the additional charge */
#define CUOPR_MSP_PORC_CARGO_WIDTH 8
#define CUOPR_MSP_PORC_CARGO_FORM CUOPR_FORM_REAL
#define CUOPR_MSP_BASE_DIAS_OFFSET 185 /* day-count basis: "J" calendar year, else 360 */
#define CUOPR_MSP_BASE_DIAS_WIDTH 15
#define CUOPR_MSP_BASE_DIAS_FORM CUOPR_FORM_NUL_TEXT
#define CUOPR_MSP_MIN_SIZE 200
#define CUOPR_MSP_SIZE 200

/* CMP, the concept set of the loan. */
#define CUOPR_CMP_CPTO_K_OFFSET 36 /* capital concept code */
#define CUOPR_CMP_CPTO_K_WIDTH 5
#define CUOPR_CMP_CPTO_K_FORM CUOPR_FORM_NUL_TEXT
#define CUOPR_CMP_CPTO_I_OFFSET 46 /* interest concept code */
#define CUOPR_CMP_CPTO_I_WIDTH 5
#define CUOPR_CMP_CPTO_I_FORM CUOPR_FORM_NUL_TEXT
#define CUOPR_CMP_AJUSTESLD_OFFSET 51 /* amount subtracted from the balance before rounding */
#define CUOPR_CMP_AJUSTESLD_WIDTH 8
#define CUOPR_CMP_AJUSTESLD_FORM CUOPR_FORM_REAL
#define CUOPR_CMP_CPTO_A_OFFSET 69 /* additional-charge concept code */
#define CUOPR_CMP_CPTO_A_WIDTH 5
#define CUOPR_CMP_CPTO_A_FORM CUOPR_FORM_NUL_TEXT
#define CUOPR_CMP_VALOR_MIN_OFFSET 82 /* MSP:Valor must exceed it for an additional charge */
#define CUOPR_CMP_VALOR_MIN_WIDTH 8
#define CUOPR_CMP_VALOR_MIN_FORM CUOPR_FORM_REAL
#define CUOPR_CMP_MIN_SIZE 90
#define CUOPR_CMP_SIZE 96

/* CPR, the payroll period. */
#define CUOPR_CPR_F_INI_OFFSET 203 /* first day of the period */
#define CUOPR_CPR_F_INI_WIDTH 4
#define CUOPR_CPR_F_INI_FORM CUOPR_FORM_DATE
#define CUOPR_CPR_F_FIN_OFFSET 207 /* last day of the period */
#define CUOPR_CPR_F_FIN_WIDTH 4
#define CUOPR_CPR_F_FIN_FORM CUOPR_FORM_DATE
#define CUOPR_CPR_MIN_SIZE 211
#define CUOPR_CPR_SIZE 216

/* TNM, the payroll type. */
#define CUOPR_TNM_DIVISOR_OFFSET 36 /* divisor of the additional charge */
#define CUOPR_TNM_DIVISOR_WIDTH 8
#define CUOPR_TNM_DIVISOR_FORM CUOPR_FORM_REAL
#define CUOPR_TNM_FACTOR_OFFSET 44 /* multiplier of the additional charge */
#define CUOPR_TNM_FACTOR_WIDTH 8
#define CUOPR_TNM_FACTOR_FORM CUOPR_FORM_REAL
#define CUOPR_TNM_DIAS_MAX_OFFSET 52 /* most days that a period counts */
#define CUOPR_TNM_DIAS_MAX_WIDTH 8
#define CUOPR_TNM_DIAS_MAX_FORM CUOPR_FORM_REAL
#define CUOPR_TNM_MIN_SIZE 60
#define CUOPR_TNM_SIZE 64

/* HSL, the employee's salary record, which the host places in the buffer when o_cnshsl
 * answers 0. */
#define CUOPR_HSL_BASE_OFFSET 29 /* base amount of percentage installments */
#define CUOPR_HSL_BASE_WIDTH 8
#define CUOPR_HSL_BASE_FORM CUOPR_FORM_REAL
#define CUOPR_HSL_MIN_SIZE 37
#define CUOPR_HSL_SIZE 40

/* LIB, one movement of the loan, which the host places in the buffer when lib_next answers
 * 0. Where the columns LIB.EMPLEADO, LIB.N_PRESTAMO and LIB.FECHA of the statement lie in
 * the buffer is the host's affair: the module does not read them. */
#define CUOPR_LIB_VALOR_OFFSET 64 /* movement amount; counts only when greater than 0 */
#define CUOPR_LIB_VALOR_WIDTH 8
#define CUOPR_LIB_VALOR_FORM CUOPR_FORM_REAL
#define CUOPR_LIB_ABONO_OFFSET 72 /* amount subtracted from LIB:Valor */
#define CUOPR_LIB_ABONO_WIDTH 8
#define CUOPR_LIB_ABONO_FORM CUOPR_FORM_REAL
#define CUOPR_LIB_MARCA_OFFSET 82 /* mark; the movement counts only when it is not blank */
#define CUOPR_LIB_MARCA_WIDTH 18
#define CUOPR_LIB_MARCA_FORM CUOPR_FORM_NUL_TEXT
#define CUOPR_LIB_MIN_SIZE 100
#define CUOPR_LIB_SIZE 184

/* RRU, the trace record. The module writes RRU:Texto and then has the record appended; the
 * bytes past it keep what the buffer held. */
#define CUOPR_RRU_TEXTO_OFFSET 0 /* one trace line */
#define CUOPR_RRU_TEXTO_WIDTH 1500
#define CUOPR_RRU_TEXTO_FORM CUOPR_FORM_FIXED_TEXT
#define CUOPR_RRU_MIN_SIZE 1500
#define CUOPR_RRU_SIZE 1504

/* The entry buffer of the result queue GLO:TAB_N. The module writes the code and the amount
 * and then has the entry appended; bytes 5-12 and from 21 on keep what the buffer held. */
#define CUOPR_TAB_N_TN_CPTO_OFFSET 0 /* concept code of the row, at most 4 bytes */
#define CUOPR_TAB_N_TN_CPTO_WIDTH 5
#define CUOPR_TAB_N_TN_CPTO_FORM CUOPR_FORM_NUL_TEXT
#define CUOPR_TAB_N_TN_VALOR_OFFSET 13 /* amount of the row */
#define CUOPR_TAB_N_TN_VALOR_WIDTH 8
#define CUOPR_TAB_N_TN_VALOR_FORM CUOPR_FORM_REAL
#define CUOPR_TAB_N_MIN_SIZE 21
#define CUOPR_TAB_N_SIZE 32

/* Little-endian unsigned integers of 2, 4 and 8 bytes, whatever the machine's own order. */
static inline uint32_t cuopr_get_le16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }

static inline uint32_t cuopr_get_le32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static inline uint64_t cuopr_get_le64(const uint8_t* p) {
  return (uint64_t)cuopr_get_le32(p) | (uint64_t)cuopr_get_le32(p + 4) << 32;
}

static inline void cuopr_put_le16(uint8_t* p, uint32_t value) {
  p[0] = (uint8_t)value;
  p[1] = (uint8_t)(value >> 8);
}

static inline void cuopr_put_le32(uint8_t* p, uint32_t value) {
  p[0] = (uint8_t)value;
  p[1] = (uint8_t)(value >> 8);
  p[2] = (uint8_t)(value >> 16);
  p[3] = (uint8_t)(value >> 24);
}

static inline void cuopr_put_le64(uint8_t* p, uint64_t value) {
  cuopr_put_le32(p, (uint32_t)value);
  cuopr_put_le32(p + 4, (uint32_t)(value >> 32));
}

/* REAL: the double's bits, as the machine's 64-bit integers hold them, stored little-endian. */
static inline double cuopr_get_real(const uint8_t* field) {
  const uint64_t bits = cuopr_get_le64(field);
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

static inline void cuopr_put_real(uint8_t* field, double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  cuopr_put_le64(field, bits);
}

/* LONG: two's complement. */
static inline int32_t cuopr_get_long(const uint8_t* field) {
  const uint32_t bits = cuopr_get_le32(field);
  int32_t value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

static inline void cuopr_put_long(uint8_t* field, int32_t value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  cuopr_put_le32(field, bits);
}

/* DATE: day, month and year as stored; all three 0 is no date. Whether they form a date is
 * not checked here; the module reads bytes that form no valid date as no date. */
static inline void cuopr_get_date(const uint8_t* field, unsigned* day, unsigned* month, unsigned* year) {
  *day = field[0];
  *month = field[1];
  *year = cuopr_get_le16(field + 2);
}

/* Returns 1 when stored; 0, storing nothing, when a value does not fit its bytes (day or
 * month above 255, year above 65535). */
static inline int cuopr_put_date(uint8_t* field, unsigned day, unsigned month, unsigned year) {
  if (day > 0xFFu || month > 0xFFu || year > 0xFFFFu) return 0;
  field[0] = (uint8_t)day;
  field[1] = (uint8_t)month;
  cuopr_put_le16(field + 2, year);
  return 1;
}

/* NUL text of width: the length of the text at field (the bytes before the first NUL, or
 * all width bytes when there is none). The text itself is (const char*)field. */
static inline size_t cuopr_get_nul_text(const uint8_t* field, size_t width) {
  const void* nul = memchr(field, 0, width);
  return nul != NULL ? (size_t)((const uint8_t*)nul - field) : width;
}

/* Stores at most width - 1 bytes of text[0, length), then a NUL; the bytes after the NUL
 * keep what they held. Returns the bytes of text stored: less than length when the text was
 * cut to fit. A width of 0 stores nothing. */
static inline size_t cuopr_put_nul_text(uint8_t* field, size_t width, const char* text, size_t length) {
  if (width == 0) return 0;
  const size_t stored = length < width - 1 ? length : width - 1;
  if (stored > 0) memcpy(field, text, stored);
  field[stored] = 0;
  return stored;
}

/* Fixed text of width: the length of the text at field without its trailing blanks. */
static inline size_t cuopr_get_fixed_text(const uint8_t* field, size_t width) {
  while (width > 0 && field[width - 1] == ' ') --width;
  return width;
}

/* Stores text[0, length) cut to width, then blanks up to width. Returns the bytes of text
 * stored: less than length when the text was cut to fit. */
static inline size_t cuopr_put_fixed_text(uint8_t* field, size_t width, const char* text, size_t length) {
  const size_t stored = length < width ? length : width;
  if (stored > 0) memcpy(field, text, stored);
  memset(field + stored, ' ', width - stored);
  return stored;
}

#ifdef __cplusplus
}
#endif

#endif /* CUOPR_RECORDS_H */
