/*
 * Keeps a byte buffer that at least doubles when it grows and starts from an all-zero struct.
 */
#include "text_buffer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void text_append(text_buffer* buffer, const void* bytes, size_t size) {
  /* The extra byte is for the closing NUL: 250 bytes plus 10 need 261, so 256 becomes 512. */
  if (buffer->size + size + 1 > buffer->capacity) {
    size_t capacity = buffer->capacity ? buffer->capacity : 256;
    while (buffer->size + size + 1 > capacity) capacity *= 2;
    char* grown = realloc(buffer->data, capacity);
    if (grown == NULL) {
      fprintf(stderr, "cuopr_c_host: out of memory\n");
      exit(1);
    }
    buffer->data = grown;
    buffer->capacity = capacity;
  }
  /* Appending an empty, never used buffer passes NULL here, which memcpy does not allow even for
     size 0. */
  if (size > 0) memcpy(buffer->data + buffer->size, bytes, size);
  buffer->size += size;
  buffer->data[buffer->size] = '\0';
}

void text_append_string(text_buffer* buffer, const char* string) { text_append(buffer, string, strlen(string)); }

void text_clear(text_buffer* buffer) {
  buffer->size = 0;
  if (buffer->data != NULL) buffer->data[0] = '\0';
}

void text_free(text_buffer* buffer) {
  free(buffer->data);
  buffer->data = NULL;
  buffer->size = buffer->capacity = 0;
}
