// A database left by a commit that was cut off (the process killed inside its transaction,
// after SQLite had begun to write pages into the file) has a hot journal beside it, which must
// be rolled back before the file can be read. The next liquidation rolls it back and says so,
// with or without --commit; where it may not write, it says what to do and leaves both files
// as they are. A database in WAL mode in a folder that may not be written is read when its
// -shm is there, and explained when it is not.
#include <gtest/gtest.h>

#include <string>

#include "database_files.h"
#include "other_processes.h"

namespace cuopr::refhost::testing {
namespace {

std::vector<std::string> liquidate(const std::string& db, std::vector<std::string> more = {}) {
  std::vector<std::string> args{"liquidate", "--db", db, "--period", "2024-01"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Kills a shell inside a transaction whose page cache is too small to hold its changes, so
// that it has written pages into the file and kept the old ones in the journal.
void cut_off_a_commit(const std::string& db) {
  SqliteShell shell(db);
  shell.send("PRAGMA cache_size = 1; BEGIN; UPDATE MSP SET Per_I = Per_I + 1, Cuota = Cuota * 2;");
  shell.sync();
  shell.kill_now();
  ASSERT_TRUE(file_exists(db + "-journal"));
}

// Kills a shell after it committed to a database in WAL mode, before any checkpoint: the
// committed change is in the -wal file alone.
void leave_a_commit_in_the_wal(const std::string& db) {
  run_sql(db, "PRAGMA journal_mode = WAL");
  SqliteShell shell(db);
  shell.send("PRAGMA wal_autocheckpoint = 0; UPDATE MSP SET Cuota = Cuota + 1;");
  shell.sync();
  shell.kill_now();
  ASSERT_TRUE(file_exists(db + "-wal"));
}

class CutOffCommit : public ::testing::TestWithParam<bool> {};

TEST_P(CutOffCommit, TheNextRunRollsItBackAndSaysSo) {
  const bool commit = GetParam();
  const ScratchFolder f;
  const std::string original = f.path("original.db"), db = f.path("payroll.db");
  copy_database(demo_database(2000), original);
  copy_database(original, db);
  ASSERT_EQ(run_host(liquidate(original, {"--out", f.path("expected.csv")})).status, 0);
  const std::string before = database_state(original);
  cut_off_a_commit(db);

  const CommandResult r =
      run_host(liquidate(db, commit ? std::vector<std::string>{"--out", f.path("rows.csv"), "--commit"}
                                    : std::vector<std::string>{"--out", f.path("rows.csv")}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("rolled back a commit that was cut off (" + db +
                       "-journal): the database is as it was before that commit began"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(f.path("rows.csv")), read_file(f.path("expected.csv")));
  EXPECT_FALSE(file_exists(db + "-journal"));
  EXPECT_EQ(query_text(db, "PRAGMA integrity_check"), "ok\n");
  if (!commit) {
    EXPECT_EQ(database_state(db), before);
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCommit, CutOffCommit, ::testing::Bool());

// Every command given the database through a link in another folder, after a commit cut off
// on it: SQLite keeps the journal beside the link's target, and the command rolls it back
// there, says so and reads the database as it was before that commit.
struct ThroughALink {
  std::string name;
  std::vector<std::string> args;  // "LINK" stands for the link, "OUT" for a file in the scratch folder
  bool writes = false;            // the command commits or copies: the database is not compared
};

void PrintTo(const ThroughALink& c, std::ostream* os) { *os << c.name; }

class CutOffCommitThroughALink : public ::testing::TestWithParam<ThroughALink> {};

TEST_P(CutOffCommitThroughALink, IsRolledBackBesideTheLinksTarget) {
  const ThroughALink& c = GetParam();
  const ScratchFolder f;
  std::filesystem::create_directory(f.path("real"));
  std::filesystem::create_directory(f.path("links"));
  const std::string db = f.path("real/payroll.db"), link = f.path("links/link.db");
  copy_database(demo_database(2000), db);
  ASSERT_EQ(run_host(liquidate(db, {"--commit", "--out", "/dev/null"})).status, 0);
  std::filesystem::create_symlink("../real/payroll.db", link);
  const std::string before = database_state(db);
  cut_off_a_commit(db);
  ASSERT_FALSE(file_exists(link + "-journal"));

  std::vector<std::string> args;
  for (const auto& a : c.args) args.push_back(a == "LINK" ? link : a == "OUT" ? f.path("out") : a);
  const CommandResult r = run_host(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("rolled back a commit that was cut off (" + db +
                       "-journal): the database is as it was before that commit began"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(file_exists(db + "-journal"));
  EXPECT_FALSE(file_exists(link + "-journal"));
  EXPECT_EQ(query_text(db, "PRAGMA integrity_check"), "ok\n");
  if (!c.writes) {
    EXPECT_EQ(database_state(db), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, CutOffCommitThroughALink,
    ::testing::Values(
        ThroughALink{"liquidate", {"liquidate", "--db", "LINK", "--period", "2024-01", "--out", "OUT"}},
        ThroughALink{
            "liquidate_commit", {"liquidate", "--db", "LINK", "--period", "2024-01", "--out", "OUT", "--commit"}, true},
        ThroughALink{"explain", {"explain", "--db", "LINK", "--period", "2024-01", "--employee", "E00009"}},
        ThroughALink{"report", {"report", "--db", "LINK", "--period", "2024-01", "--out", "OUT"}},
        ThroughALink{"copy", {"copy", "--from", "LINK", "--to", "OUT"}, true},
        ThroughALink{"init", {"init", "--db", "LINK"}}),
    [](const auto& param) { return param.param.name; });

TEST(CutOffCommit, WhereTheRunMayNotWriteItSaysWhatToDoAndTouchesNothing) {
  const ScratchFolder f;
  const std::string folder = f.path("kept"), db = folder + "/payroll.db";
  std::filesystem::create_directory(folder);
  copy_database(demo_database(2000), db);
  cut_off_a_commit(db);
  const std::string file_before = read_file(db), journal_before = read_file(db + "-journal");

  const CommandResult r = run_host_where_it_may_not_write(folder, liquidate(db));
  EXPECT_EQ(r.status, 2) << r.err;  // the database cannot be opened where it lies
  EXPECT_NE(r.err.find(db + " has the journal of a commit that was cut off (" + db + "-journal)"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("sqlite3 " + db + " 'PRAGMA schema_version'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Do not delete the journal"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(read_file(db) == file_before);
  EXPECT_TRUE(read_file(db + "-journal") == journal_before);
}

// The base payroll in WAL mode in the folder `kept`, with a committed change in its -wal alone.
std::string wal_database_in_a_folder(const ScratchFolder& f) {
  const std::string folder = f.path("kept"), db = folder + "/payroll.db";
  std::filesystem::create_directory(folder);
  copy_database(base_payroll_database(), db);
  leave_a_commit_in_the_wal(db);
  return db;
}

TEST(WalInAFolderThatMayNotBeWritten, WithItsShmTheRunReadsWhatTheWalHolds) {
  const ScratchFolder f;
  const std::string db = wal_database_in_a_folder(f), folder = f.path("kept");
  ASSERT_TRUE(file_exists(db + "-shm"));
  // The same data in a folder that may be written, where the WAL is simply read.
  const std::string open_copy = f.path("open.db");
  std::filesystem::copy_file(db, open_copy);
  std::filesystem::copy_file(db + "-wal", open_copy + "-wal");
  const CommandResult expected = run_host(liquidate(open_copy));
  ASSERT_EQ(expected.status, 0) << expected.err;

  const CommandResult r = run_host_where_it_may_not_write(folder, liquidate(db));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected.out);
}

TEST(WalInAFolderThatMayNotBeWritten, WithoutItsShmTheRunSaysWhatToDo) {
  const ScratchFolder f;
  const std::string db = wal_database_in_a_folder(f), folder = f.path("kept");
  std::filesystem::remove(db + "-shm");

  const CommandResult r = run_host_where_it_may_not_write(folder, liquidate(db));
  EXPECT_EQ(r.status, 2) << r.err;  // the database cannot be opened where it lies
  EXPECT_NE(r.err.find("a database in WAL mode needs " + db + "-shm beside it"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("sqlite3 " + db + " 'PRAGMA journal_mode=DELETE'"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(file_exists(db + "-shm"));
}

}  // namespace
}  // namespace cuopr::refhost::testing
