/*
 * Stores a finished line in the current RRU record, then appends that record.
 */
#include "trace/trace.h"

#include "host/host_routines.h"
#include "host/storage_forms.h"

namespace cuopr {

void trace_append(const cuopr_host_api& host, const TraceLine& line) {
  current_rru(host).set_Texto(line.view());
  rru_append(host);
}

}  // namespace cuopr
