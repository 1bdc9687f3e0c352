/* Loads the module's library and finds its one export, CUOPR@F: on ELF the symbol CUOPR of
 * version node F (dlvsym), on Windows the literal export name "CUOPR@F" (GetProcAddress). */
#ifndef CUOPR_EXAMPLE_MODULE_FILE_H
#define CUOPR_EXAMPLE_MODULE_FILE_H

#include <stddef.h>

#include "cuopr/host_api.h"

typedef void(CUOPR_CALL* cuopr_entry)(void);

/* The export, or NULL with the reason in error. The library stays loaded. */
cuopr_entry load_module(const char* path, char* error, size_t error_size);

#endif
