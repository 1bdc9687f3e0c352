// The close of a period on PostgreSQL, and its reopen: each one transaction of a connection of
// its own, begun as a commit of results begins (pg_results_commit.h): the period's advisory
// lock, the schema's tables locked against other writers, and compared with the run's
// snapshot. The records of the closes are PERIOD_CLOSES and PERIOD_CLOSE_VALUES
// (docs/schema.md), which the first close creates. A LIB row has no key: the close finds it by
// its ctid within its transaction and keeps its content; the reopen puts the mark back on a
// row of that content.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "refhost/store/period_close.h"
#include "refhost/store/postgres/pg_connection.h"

namespace cuopr::refhost {

struct PgCloseStart {
  const std::string& uri;
  const PgSession& session;
  PgConnection& snapshot;
  std::uint64_t snapshot_xmin;
  const std::vector<std::string>& tables;
};

// Begins the transaction of a close, a reopen or a revert as a commit's: throws StorePeriodBusy,
// StoreLocked, StoreChanged.
void pg_begin_like_a_commit(PgConnection& c, const PgCloseStart& start, const std::string& period);

std::unique_ptr<PeriodClose> begin_pg_close(const PgCloseStart& start, const std::string& period);

ReopenOutcome reopen_pg_period(const PgCloseStart& start, const std::string& period, const std::string& reopened_at,
                               bool dry_run);

// The period's close in force (not reopened); none when it is open.
std::optional<CloseRecord> pg_close_in_force(PgConnection& c, const std::string& period);

}  // namespace cuopr::refhost
