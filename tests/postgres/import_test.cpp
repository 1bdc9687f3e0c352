// import on PostgreSQL: the table of spreadsheet files gives what it gives on SQLite, with the
// same messages; what is refused leaves every row as it was, and what is taken liquidates.
#include <gtest/gtest.h>

#include <string>

#include "../import/spreadsheet_cases.h"
#include "host_command.h"
#include "pg_server.h"

namespace cuopr::refhost::testing {
namespace {

TEST(PgImport, SpreadsheetFilesGiveWhatTheTableSaysAndWhatIsTakenLiquidates) {
  for (const auto& c : spreadsheet_cases()) {
    SCOPED_TRACE(c.name);
    const ScratchFolder f;
    const PgTestDatabase db;
    const CommandResult copied = run_host({"copy", "--from", base_payroll_database(), "--to", db.uri()});
    ASSERT_EQ(copied.status, 0) << copied.err;
    const std::string before = pg_all_rows(db.uri());
    const CommandResult r = run_host(import_arguments(c, db.uri(), spreadsheet_file(c, f)));
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const auto& words : c.out) EXPECT_NE(r.out.find(words), std::string::npos) << words << "\n" << r.out;
    for (const auto& words : c.err) EXPECT_NE(r.err.find(words), std::string::npos) << words << "\n" << r.err;
    if (r.status != 0) {
      EXPECT_EQ(pg_all_rows(db.uri()), before);
      continue;
    }
    for (const auto& [query, rows] : c.checks) EXPECT_EQ(pg_query_text(db.uri(), query), rows) << query;
    const CommandResult run = run_host({"liquidate", "--db", db.uri(), "--period", "2024-01"});
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

}  // namespace
}  // namespace cuopr::refhost::testing
