// The history of the commits on an SQLite database: RESULTS_HISTORY (the rows that a commit
// replaced or a revert took out, with the run), RUN_REVERTS, and the listing of `runs`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "refhost/store/run_history.h"
#include "refhost/store/sqlite/database.h"

namespace cuopr::refhost {

// Creates the history's tables when the database lacks them.
void create_history_tables(Database& db);

// The number that the next run's record will be given.
std::int64_t next_run_number(Database& db);

RunHistory read_sqlite_history(Database& db, const std::optional<std::string>& period);

RevertOutcome revert_sqlite_run(Database& db, const std::string& period, std::int64_t data_version_read,
                                const std::string& reverted_at);

}  // namespace cuopr::refhost
