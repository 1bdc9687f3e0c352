/*
 * Gathers what one call does as pieces of JSON and prints them as a single line at the end. Each
 * outcome_add_ function appends finished items to the outcome's arrays; outcome_print then puts
 * brackets round the arrays and adds the MSP fields, the ended flag and the refusal. The buffers
 * must be zeroed before their first use, because text_append relies on the data and capacity it
 * finds there. Between calls outcome_clear empties the arrays, and outcome_free gives their memory
 * back.
 */
#include "outcome.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "cuopr/records.h"

/* The length of the UTF-8 sequence that starts at s[i]: no overlong forms, no surrogates,
 * nothing past U+10FFFF; 0 when none starts there. */
static size_t utf8_sequence_at(const uint8_t* s, size_t size, size_t i) {
  const uint8_t lead = s[i];
  size_t n = 0;
  /* The range allowed for the second byte, which four leads narrow: E0 80 to E0 9F would be
     overlong and ED A0 upwards a surrogate, while F0 needs at least 90 and F4 at most 8F. */
  uint8_t low = 0x80, high = 0xBF;
  if (lead < 0x80) return 1;
  /* C0 and C1 are left out: they could only encode values below 0x80, which take one byte. */
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  /* The length test must come first, since it stops a sequence cut off at the end from being read
     past the buffer. */
  if (i + n > size || s[i + 1] < low || s[i + 1] > high) return 0;
  for (size_t k = 2; k < n; ++k)
    if (s[i + k] < 0x80 || s[i + k] > 0xBF) return 0;
  return n;
}

/* An empty text passes, so append_text writes it as an empty string and not as hex. */
static int is_utf8(const uint8_t* s, size_t size) {
  for (size_t i = 0; i < size;) {
    const size_t n = utf8_sequence_at(s, size, i);
    if (n == 0) return 0;
    i += n;
  }
  return 1;
}

static void append_hex(text_buffer* out, const uint8_t* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  for (size_t i = 0; i < size; ++i) {
    const char pair[2] = {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    text_append(out, pair, 2);
  }
}

/* A text as a JSON string, or {"hex": "..."} when it is no UTF-8. */
static void append_text(text_buffer* out, const char* text, size_t size) {
  const uint8_t* bytes = (const uint8_t*)text;
  if (!is_utf8(bytes, size)) {
    text_append_string(out, "{\"hex\":\"");
    append_hex(out, bytes, size);
    text_append_string(out, "\"}");
    return;
  }
  text_append(out, "\"", 1);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t c = bytes[i];
    if (c == '"' || c == '\\') {
      const char escaped[2] = {'\\', (char)c};
      text_append(out, escaped, 2);
    } else if (c < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      text_append_string(out, escaped);
    } else {
      /* Bytes of multi-byte sequences go through unescaped, which is valid JSON because is_utf8
         has passed the whole text. */
      text_append(out, &bytes[i], 1);
    }
  }
  text_append(out, "\"", 1);
}

/* The shortest decimal that reads back to the same double, or "nan", "inf", "-inf". */
static void append_amount(text_buffer* out, double amount) {
  /* JSON has no number for nan or the infinities, so they are written as strings; nan is the value
     left when neither step below applies. */
  char text[32] = "\"nan\"";
  if (isinf(amount)) snprintf(text, sizeof text, "%s", amount > 0 ? "\"inf\"" : "\"-inf\"");
  /* Tries more digits until the text reads back equal: 12.5 gives 1e+01, then 12, then 12.5 and
     stops. Seventeen digits are enough for every finite double. */
  for (int digits = 1; isfinite(amount) && digits <= 17; ++digits) {
    snprintf(text, sizeof text, "%.*g", digits, amount);
    if (strtod(text, NULL) == amount) break;
  }
  text_append_string(out, text);
}

/* The array's size tells whether an item came before, so this must run before any byte of the new
   item is written. */
static void begin_item(text_buffer* array) {
  if (array->size > 0) text_append(array, ",", 1);
}

/* Adds to two arrays in step, so rows and queue_entries keep the same order and count. The size
   bounds only the hex dump; the fields are read at their offsets regardless, so the entry must be
   long enough to hold them. */
void outcome_add_entry(outcome* o, const uint8_t* entry, uint32_t size) {
  const size_t code_size = cuopr_get_nul_text(entry + CUOPR_TAB_N_TN_CPTO_OFFSET, CUOPR_TAB_N_TN_CPTO_WIDTH);
  begin_item(&o->rows);
  text_append_string(&o->rows, "{\"concept\":");
  append_text(&o->rows, (const char*)entry + CUOPR_TAB_N_TN_CPTO_OFFSET, code_size);
  text_append_string(&o->rows, ",\"amount\":");
  append_amount(&o->rows, cuopr_get_real(entry + CUOPR_TAB_N_TN_VALOR_OFFSET));
  text_append(&o->rows, "}", 1);
  begin_item(&o->queue_entries);
  text_append(&o->queue_entries, "\"", 1);
  append_hex(&o->queue_entries, entry, size);
  text_append(&o->queue_entries, "\"", 1);
}

void outcome_add_trace(outcome* o, const uint8_t* record, uint32_t size) {
  (void)size; /* at least CUOPR_RRU_MIN_SIZE: the module refuses a shorter buffer */
  begin_item(&o->trace);
  append_text(&o->trace, (const char*)record + CUOPR_RRU_TEXTO_OFFSET,
              cuopr_get_fixed_text(record + CUOPR_RRU_TEXTO_OFFSET, CUOPR_RRU_TEXTO_WIDTH));
}

/* The name must be NUL-terminated, while each text is taken by its own length, texts[i] with
   sizes[i]. Two texts a and b give ["NAME","a","b"]. */
void outcome_add_call(outcome* o, const char* name, int text_count, const char* const* texts, const uint32_t* sizes) {
  begin_item(&o->calls);
  text_append(&o->calls, "[", 1);
  append_text(&o->calls, name, strlen(name));
  for (int i = 0; i < text_count; ++i) {
    text_append(&o->calls, ",", 1);
    append_text(&o->calls, texts[i], sizes[i]);
  }
  text_append(&o->calls, "]", 1);
}

void outcome_add_text(text_buffer* array, const char* text, uint32_t size) {
  begin_item(array);
  append_text(array, text, size);
}

/* The month must be 1 to 12, as it indexes the table; append_date tests that before it calls. 1900
   has 28 days in February, 2000 has 29. */
static int days_in_month(unsigned month, unsigned year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return days[month - 1] + (month == 2 && leap);
}

/* null for no date, "YYYY-MM-DD" for a valid date, else the array of its four bytes. */
static void append_date(text_buffer* out, const uint8_t* field) {
  unsigned day = 0, month = 0, year = 0;
  cuopr_get_date(field, &day, &month, &year);
  char text[32];
  /* 29 February 2023 fails the day test below and comes out as its raw bytes, so a bad field stays
     distinct from an empty one. */
  if (day == 0 && month == 0 && year == 0)
    snprintf(text, sizeof text, "null");
  else if (year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && (int)day <= days_in_month(month, year))
    snprintf(text, sizeof text, "\"%04u-%02u-%02u\"", year, month, day);
  else
    snprintf(text, sizeof text, "[%u,%u,%u,%u]", field[0], field[1], field[2], field[3]);
  text_append_string(out, text);
}

/* The key is pasted in unescaped and brings its own quotes, colon and leading comma or brace. */
static void append_array(text_buffer* out, const char* key, const text_buffer* items) {
  text_append_string(out, key);
  text_append(out, "[", 1);
  text_append(out, items->data, items->size);
  text_append(out, "]", 1);
}

int outcome_print(FILE* out, const outcome* o, const uint8_t* msp, int32_t refusal, const char* refusal_message) {
  text_buffer line = {0};
  append_array(&line, "{\"rows\":", &o->rows);
  append_array(&line, ",\"queue_entries\":", &o->queue_entries);
  append_array(&line, ",\"trace\":", &o->trace);
  text_append_string(&line, ",\"MSP\":{\"F_Ult_Int\":");
  append_date(&line, msp + CUOPR_MSP_F_ULT_INT_OFFSET);
  char per_i[32];
  /* The closing brace ends the MSP object opened above. */
  snprintf(per_i, sizeof per_i, ",\"Per_I\":%ld}", (long)cuopr_get_long(msp + CUOPR_MSP_PER_I_OFFSET));
  text_append_string(&line, per_i);
  append_array(&line, ",\"calls\":", &o->calls);
  append_array(&line, ",\"sql\":", &o->sql);
  append_array(&line, ",\"stop_prompts\":", &o->stop_prompts);
  append_array(&line, ",\"clipboard\":", &o->clipboard);
  text_append_string(&line, o->ended ? ",\"ended\":true" : ",\"ended\":false");
  /* The message is read only for a refusal, so it may be NULL when the code is 0. */
  if (refusal == 0) {
    text_append_string(&line, ",\"refused\":null}\n");
  } else {
    char code[48];
    snprintf(code, sizeof code, ",\"refused\":{\"code\":%ld,\"message\":", (long)refusal);
    text_append_string(&line, code);
    append_text(&line, refusal_message, strlen(refusal_message));
    text_append_string(&line, "}}\n");
  }
  /* One write for the whole line; the buffer is freed whether or not it succeeds. */
  const int written = fwrite(line.data, 1, line.size, out) == line.size;
  text_free(&line);
  return written;
}

void outcome_clear(outcome* o) {
  /* A new array in outcome must be added here and in outcome_free, or its items would carry over
     into the next call. */
  text_buffer* arrays[] = {&o->rows, &o->queue_entries, &o->trace, &o->calls, &o->sql, &o->stop_prompts, &o->clipboard};
  for (size_t i = 0; i < sizeof arrays / sizeof arrays[0]; ++i) text_clear(arrays[i]);
  o->ended = 0;
}

void outcome_free(outcome* o) {
  text_buffer* arrays[] = {&o->rows, &o->queue_entries, &o->trace, &o->calls, &o->sql, &o->stop_prompts, &o->clipboard};
  for (size_t i = 0; i < sizeof arrays / sizeof arrays[0]; ++i) text_free(arrays[i]);
}
