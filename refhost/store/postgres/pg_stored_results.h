// What a period's report reads from a PostgreSQL database, in the transaction of the store's
// connection (one snapshot): the period's heading, the periods that RESULTS holds rows of, the
// period's rows through a cursor, and the records of its commits.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "refhost/store/money_settings.h"
#include "refhost/store/postgres/pg_connection.h"
#include "refhost/store/run_record.h"
#include "refhost/text/concept_names.h"

namespace cuopr::refhost {

std::optional<PeriodHeading> pg_read_period_heading(PgConnection& c, const std::string& period);
std::vector<std::string> pg_stored_periods(PgConnection& c);
std::unique_ptr<StoredRows> pg_read_stored_rows(PgConnection& c, const std::string& period);
std::vector<RunRecord> pg_read_run_records(PgConnection& c, const std::string& period);
// The settings of HOST_SETTINGS (the defaults without the table); throws for a bad value.
MoneySettings pg_read_money_settings(PgConnection& c);
ConceptNames pg_read_concept_names(PgConnection& c);
// Whether the table, as the search path finds it, has the column.
bool pg_column_exists(PgConnection& c, const std::string& table, const std::string& column);

}  // namespace cuopr::refhost
