// The history of the commits on PostgreSQL: RESULTS_HISTORY (the rows that a commit replaced
// or a revert took out, with the run), RUN_REVERTS, and the listing of `runs`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "refhost/store/postgres/pg_connection.h"
#include "refhost/store/postgres/pg_period_close.h"
#include "refhost/store/run_history.h"

namespace cuopr::refhost {

void pg_create_history_tables(PgConnection& c);
std::int64_t pg_next_run_number(PgConnection& c);
RunHistory pg_read_history(PgConnection& c, const std::optional<std::string>& period);
RevertOutcome revert_pg_run(const PgCloseStart& start, const std::string& period, const std::string& reverted_at);

}  // namespace cuopr::refhost
