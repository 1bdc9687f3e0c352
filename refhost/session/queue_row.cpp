/*
 * Decodes a queue entry's bytes with the read helpers of the host records.
 */
#include "refhost/session/queue_row.h"

#include "host/host_records.h"

namespace cuopr::refhost {

QueueRow row_of_entry(const Bytes& entry) {
  // The cast only satisfies RecordBytes; the entry is read, not written.
  const RecordBytes r{const_cast<std::uint8_t*>(entry.data()), static_cast<std::uint32_t>(entry.size())};
  return {std::string(read_nul_text(r, tab_n::TN_Cpto.offset, tab_n::TN_Cpto.width)), read_real(r, tab_n::TN_Valor)};
}

}  // namespace cuopr::refhost
