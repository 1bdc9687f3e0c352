// Loads into a PostgreSQL database, in one transaction: the rows of each table are gathered in
// COPY's text form (in memory, then in a temporary file once they grow) and copied in at the
// commit, table after table. A new payroll finds the schema's tables empty or not there (and
// creates those that are not); loading into existing tables finds each of them empty. The
// tables are locked against other writers from the look to the commit.
#pragma once

#include <memory>
#include <string>

#include "refhost/store/store_load.h"

namespace cuopr::refhost {

std::unique_ptr<StoreLoad> begin_pg_load(const std::string& uri, LoadTarget target, const LockWait& wait = {});

}  // namespace cuopr::refhost
