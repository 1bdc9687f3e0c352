/*
 * Loads the case into its own in-memory SQLite database, then runs it with answers from there.
 */
#include "refhost/run_case.h"

#include "refhost/case_store.h"
#include "refhost/sqlite_store.h"

namespace cuopr::refhost {

Outcome run_case(const Case& c, ModuleEntry entry) {
  Database db(":memory:", true);
  load_case(db, c);
  SqliteAnswers answers(db.handle());
  return run_case_with(c, answers, entry);
}

}  // namespace cuopr::refhost
