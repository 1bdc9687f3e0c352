// The history of a period's commits: the rows that each commit replaced, kept with the run
// that replaced them, and the rows that each revert took out, with the run reverted
// (RESULTS_HISTORY); the runs reverted (RUN_REVERTS); and what `runs` lists. A revert puts back
// the rows that the run replaced, and they stay in the history too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "refhost/store/period_close.h"
#include "refhost/store/run_record.h"

namespace cuopr::refhost {

// A committed run as `runs` lists it.
struct RunEntry {
  RunRecord record;
  std::size_t rows_replaced = 0;           // the rows that its commit took out of RESULTS, kept
  std::optional<std::string> reverted_at;  // when `revert` put the rows before it back
};

struct RunHistory {
  std::vector<RunEntry> runs;       // in the order of the runs
  std::vector<CloseRecord> closes;  // in the order of the closes
};

// What a revert did, or why it did not.
struct RevertOutcome {
  std::optional<RunRecord> run;   // the run reverted; none: the period has no run to revert
  std::string refusal;            // why the run cannot be reverted; empty: it was
  std::size_t rows_taken = 0;     // its rows, kept in the history
  std::size_t rows_put_back = 0;  // the rows that it had replaced
};

}  // namespace cuopr::refhost
