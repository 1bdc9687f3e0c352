/* The host-side library: it holds the one table of host services for the whole process, so
 * that the module reaches the host through an import of its own and exports nothing but its
 * procedure. Written in C, as a host's own library could be. */
#include <stdatomic.h>
#include <stddef.h>

#define CUOPR_HOSTLIB_BUILD
#include "cuopr/host_api.h"

static _Atomic(const cuopr_host_api*) bound_table = NULL;

static int has_every_entry(const cuopr_host_api* api) {
  return api->record && api->varcptgen && api->leervsv && api->o_sldmsp && api->fnsqlfmt && api->o_cnshsl &&
         api->lib_sql && api->lib_next && api->last_error && api->lib_file_error && api->rru_append &&
         api->tab_n_append && api->stop_prompt && api->clipboard_set;
}

int32_t CUOPR_CALL cuopr_host_bind(const cuopr_host_api* api) {
  if (api != NULL) {
    if (api->version < CUOPR_HOST_API_VERSION || api->size < sizeof(cuopr_host_api)) return CUOPR_BIND_OLD_VERSION;
    if (api->real_size != sizeof(double) || api->long_size != sizeof(int32_t)) return CUOPR_BIND_NUMERIC_TYPES;
    if (!has_every_entry(api)) return CUOPR_BIND_NULL_ENTRY;
  }
  atomic_store(&bound_table, api);
  return CUOPR_BIND_OK;
}

const cuopr_host_api* CUOPR_CALL cuopr_host_bound(void) { return atomic_load(&bound_table); }

const char* CUOPR_CALL cuopr_host_bind_message(int32_t code) {
  switch (code) {
    case CUOPR_BIND_OK: return "host table bound";
    case CUOPR_BIND_NULL_ENTRY: return "host table has an empty entry: every entry of its version must be set";
    case CUOPR_BIND_OLD_VERSION: return "host table is older than this library: version or size too small";
    case CUOPR_BIND_NUMERIC_TYPES:
      return "host and module have incompatible numeric types: REAL must be an 8-byte double "
             "and LONG a 4-byte integer";
    default: return "unknown result of cuopr_host_bind";
  }
}
