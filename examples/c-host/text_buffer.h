/* A growable run of bytes. Running out of memory ends the program with a message: this host
 * has nothing sound to go on with. */
#ifndef CUOPR_EXAMPLE_TEXT_BUFFER_H
#define CUOPR_EXAMPLE_TEXT_BUFFER_H

#include <stddef.h>

typedef struct text_buffer {
  char* data; /* NUL-terminated past size, for the C library's functions */
  size_t size;
  size_t capacity;
} text_buffer;

void text_append(text_buffer* buffer, const void* bytes, size_t size);
void text_append_string(text_buffer* buffer, const char* string);
void text_clear(text_buffer* buffer); /* empty again, its memory kept */
void text_free(text_buffer* buffer);

#endif
