// The close of a period on an SQLite database, and its reopen: each one exclusive transaction
// that goes on only when nothing was committed to the file since the store was opened, as a
// commit of results does (results_commit.h). The records of the closes are PERIOD_CLOSES and
// PERIOD_CLOSE_VALUES (docs/schema.md), which the first close creates.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "refhost/store/period_close.h"
#include "refhost/store/sqlite/database.h"

namespace cuopr::refhost {

// Reads the ledger of the period inside the transaction.
std::unique_ptr<PeriodClose> begin_sqlite_close(Database& db, const std::string& period,
                                                std::int64_t data_version_read);

// Puts back the values of the period's close in force.
ReopenOutcome reopen_sqlite_period(Database& db, const std::string& period, std::int64_t data_version_read,
                                   const std::string& reopened_at, bool dry_run);

// The period's close in force (not reopened); none when it is open.
std::optional<CloseRecord> sqlite_close_in_force(Database& db, const std::string& period);

// Why the period cannot be added to CPR: CPR holds it, or a period that overlaps it, or TNM
// no such payroll type; none when it can.
std::optional<std::string> refusal_of_new_period(Database& db, const NewPeriod& period);

}  // namespace cuopr::refhost
