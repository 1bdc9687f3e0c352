// What a period's report reads from an SQLite database: the period's row of CPR, its rows in
// RESULTS, one at a time, and the records of its commits.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "refhost/store/money_settings.h"
#include "refhost/store/run_record.h"
#include "refhost/store/sqlite/database.h"
#include "refhost/text/concept_names.h"

namespace cuopr::refhost {

std::optional<PeriodHeading> read_period_heading(Database& db, const std::string& period);
std::vector<std::string> stored_periods(Database& db);
std::unique_ptr<StoredRows> read_stored_rows(Database& db, const std::string& period);
std::vector<RunRecord> read_run_records(Database& db, const std::string& period);
// The settings of HOST_SETTINGS (the defaults without the table); throws for a bad value.
MoneySettings read_money_settings(Database& db);
ConceptNames read_concept_names(Database& db);
// Whether the table has the column (ASCII case ignored).
bool column_exists(Database& db, std::string_view table, std::string_view column);

}  // namespace cuopr::refhost
