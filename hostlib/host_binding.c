/* The host-side library: it holds the one table of host services for the whole process, so
 * that the module reaches the host through an import of its own and exports nothing but its
 * procedure; it marks the one call that may run at a time, and keeps each thread's last
 * refusal. Written in C, as a host's own library could be. */
#include <stdatomic.h>
#include <stddef.h>

#define CUOPR_HOSTLIB_BUILD
#include "cuopr/host_api.h"
#include "host/host_table_check.h"
#include "hostlib/other_copies.h"

static _Atomic(const cuopr_host_api*) bound_table = NULL;

/* What the process is doing with the table: nothing, a call of CUOPR@F, or a binding. One at
 * a time: a call refuses to start during another call or a binding, and a binding during a
 * call. */
enum { IDLE = 0, IN_CALL = 1, BINDING = 2 };
static atomic_int table_use = IDLE;

static _Thread_local int32_t last_refusal = CUOPR_REFUSAL_NONE;

/* IDLE when the table was taken for the use; otherwise the use that holds it. */
static int take_table(int use) {
  int held = IDLE;
  atomic_compare_exchange_strong_explicit(&table_use, &held, use, memory_order_acquire, memory_order_relaxed);
  return held;
}

static void give_table_back(void) { atomic_store_explicit(&table_use, IDLE, memory_order_release); }

int32_t CUOPR_CALL cuopr_host_bind(const cuopr_host_api* api) {
  if (api != NULL) {
    const int32_t code = cuopr_host_table_check(api);
    if (code != CUOPR_BIND_OK) return code;
  }
  if (api != NULL && cuopr_other_copy_loaded()) return CUOPR_BIND_SECOND_COPY;
  if (take_table(BINDING) != IDLE) return CUOPR_BIND_DURING_CALL;
  atomic_store_explicit(&bound_table, api, memory_order_release);
  give_table_back();
  return CUOPR_BIND_OK;
}

const cuopr_host_api* CUOPR_CALL cuopr_host_bound(void) { return atomic_load(&bound_table); }

const char* CUOPR_CALL cuopr_host_bind_message(int32_t code) {
  switch (code) {
    case CUOPR_BIND_OK: return "host table bound";
    case CUOPR_BIND_NULL_ENTRY: return "host table has an empty entry: every entry of its version must be set";
    case CUOPR_BIND_OLD_VERSION:
      return "host table has a version or size this library cannot use: version 0, or a size below that of the "
             "table of its version";
    case CUOPR_BIND_NUMERIC_TYPES:
      return "host and module have incompatible numeric types: REAL must be an 8-byte double "
             "and LONG a 4-byte integer";
    case CUOPR_BIND_DURING_CALL: return "a call of CUOPR@F is running: bind the host table before or after it";
    case CUOPR_BIND_SECOND_COPY:
      return "another copy of cuoprhost is loaded in this process: the module would not see a table bound "
             "through this one; load cuoprhost once, the file beside the module";
    default: return "unknown result of cuopr_host_bind";
  }
}

/* Keeps the refusal for the thread and tells the table, when the table can be told. */
static void refuse(const cuopr_host_api* api, int32_t code) {
  last_refusal = code;
  if (api != NULL && cuopr_host_table_check(api) == CUOPR_BIND_OK && cuopr_host_table_tells_refusals(api))
    api->refused(api->context, code, cuopr_host_refusal_message(code));
}

const cuopr_host_api* CUOPR_CALL cuopr_host_call_begin(void) {
  const int held = take_table(IN_CALL);
  if (held != IDLE) {
    /* During a call the bound table stays as it is; during a binding it may be on its way out. */
    refuse(held == IN_CALL ? atomic_load_explicit(&bound_table, memory_order_acquire) : NULL, CUOPR_REFUSED_BUSY);
    return NULL;
  }
  const cuopr_host_api* api = atomic_load_explicit(&bound_table, memory_order_acquire);
  if (api == NULL) {
    give_table_back();
    refuse(NULL, CUOPR_REFUSED_NOT_BOUND);
  }
  return api;
}

void CUOPR_CALL cuopr_host_call_end(void) {
  last_refusal = CUOPR_REFUSAL_NONE;
  give_table_back();
}

void CUOPR_CALL cuopr_host_call_refused(const cuopr_host_api* api, int32_t code) {
  refuse(api, code);
  give_table_back();
}

int32_t CUOPR_CALL cuopr_host_last_refusal(void) { return last_refusal; }
