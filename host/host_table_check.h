/* What a host table must be for the module to call it, checked in one place by the
 * host-side library when a table is bound and by the module at every call (the host may
 * change its table after binding it). Plain C, for both. */
#ifndef CUOPR_HOST_TABLE_CHECK_H
#define CUOPR_HOST_TABLE_CHECK_H

#include "cuopr/host_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* CUOPR_BIND_OK, or the CUOPR_BIND_ code of what is wrong with the table. Its size must hold
 * the table of the version it declares; a later version than this module's is read as this
 * module's. */
static inline int32_t cuopr_host_table_check(const cuopr_host_api* api) {
  if (api->version < 1) return CUOPR_BIND_OLD_VERSION;
  if (api->size < sizeof(cuopr_host_api) && (api->version != 1 || api->size < CUOPR_HOST_API_V1_SIZE))
    return CUOPR_BIND_OLD_VERSION;
  if (api->real_size != sizeof(double) || api->long_size != sizeof(int32_t)) return CUOPR_BIND_NUMERIC_TYPES;
  if (!(api->record && api->varcptgen && api->leervsv && api->o_sldmsp && api->fnsqlfmt && api->o_cnshsl &&
        api->lib_sql && api->lib_next && api->last_error && api->lib_file_error && api->rru_append &&
        api->tab_n_append && api->stop_prompt && api->clipboard_set))
    return CUOPR_BIND_NULL_ENTRY;
  return CUOPR_BIND_OK;
}

/* The refusal of a call whose bound table the check finds wrong. */
static inline int32_t cuopr_refusal_of_table(int32_t bind_code) {
  switch (bind_code) {
    case CUOPR_BIND_OK: return CUOPR_REFUSAL_NONE;
    case CUOPR_BIND_NULL_ENTRY: return CUOPR_REFUSED_EMPTY_ENTRY;
    case CUOPR_BIND_NUMERIC_TYPES: return CUOPR_REFUSED_NUMERIC_TYPES;
    default: return CUOPR_REFUSED_TABLE_VERSION;
  }
}

/* True when a table that the check accepts has a `refused` entry to tell. */
static inline int cuopr_host_table_tells_refusals(const cuopr_host_api* api) {
  return api->version >= 2 && api->refused != NULL;
}

#ifdef __cplusplus
}
#endif

#endif /* CUOPR_HOST_TABLE_CHECK_H */
