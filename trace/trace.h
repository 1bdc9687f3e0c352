// The trace switch and the trace append. The switch is on while LOC:Debug holds any character
// other than a blank; a writer tests it immediately before each of its lines and builds the
// line only when it is on. The append stores the line into RRU:Texto (blank-filled or cut to
// 1500 characters), touches nothing else of the record, and appends the record to RRU.
#pragma once

#include <string_view>

#include "cuopr/host_api.h"
#include "trace/trace_line.h"

namespace cuopr {

inline bool trace_on(std::string_view debug_switch) {
  for (const char c : debug_switch)
    if (c != ' ') return true;
  return false;
}
void trace_append(const cuopr_host_api& host, const TraceLine& line);

}  // namespace cuopr
