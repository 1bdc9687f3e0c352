// The result queue GLO:TAB_N as the host keeps it: each appended entry's bytes, and the row
// that an entry holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cuopr::refhost {

using Bytes = std::vector<std::uint8_t>;

// A row that a call appended to the queue.
struct QueueRow {
  std::string concept_code;
  double amount = 0.0;
  // The amount that can be paid, in whole minor units of the currency: filled by the run's
  // parent (the module knows nothing of it).
  std::int64_t payable = 0;
};

// The row of a queue entry: concept code (a NUL text at 0) and amount (a REAL at 13).
QueueRow row_of_entry(const Bytes& entry);

}  // namespace cuopr::refhost
