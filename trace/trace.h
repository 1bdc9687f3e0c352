// The trace switch and the trace append. The switch is on while LOC:Debug holds any character
// other than a blank; a writer tests it immediately before each of its lines and builds the
// line only when it is on. The append stores the line into RRU:Texto (blank-filled or cut to
// 1500 characters), touches nothing else of the record, and appends the record to RRU.
#pragma once

#include <cstddef>

#include "cuopr/host_api.h"
#include "host/storage_forms.h"
#include "trace/trace_line.h"

namespace cuopr {

template <std::size_t N>
bool trace_on(const FixedText<N>& debug_switch) {
  return !debug_switch.blank();
}
void trace_append(const cuopr_host_api& host, const TraceLine& line);

}  // namespace cuopr
