/*
 * Runs each case on a private in-memory database loaded beforehand, so no stored row passes from
 * one case to the next.
 */
#include "refhost/cases/run_case.h"

#include "refhost/cases/case_runner.h"
#include "refhost/cases/case_store.h"
#include "refhost/store/sqlite/sqlite_answers.h"

namespace cuopr::refhost {

Outcome run_case(const Case& c, ModuleEntry entry, const SessionSetup& setup) {
  Database db(":memory:", true);
  load_case(db, c);
  SqliteAnswers answers(db.handle());
  return run_case_with(c, answers, entry, setup);
}

}  // namespace cuopr::refhost
