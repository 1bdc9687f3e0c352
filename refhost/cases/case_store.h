// Loads what a case's host routines answer into a database of the host's schema.
#pragma once

#include "refhost/cases/case_file.h"
#include "refhost/store/sqlite/database.h"

namespace cuopr::refhost {

void load_case(Database& db, const Case& c);

}  // namespace cuopr::refhost
