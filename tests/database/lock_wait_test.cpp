// Locks that other connections hold on the database while cuopr-host reads it or commits to
// it: every wait is bounded by --lock-wait and said while it lasts (naming the process that
// holds the lock); a lock that outlasts it ends the run with status 7; a lock that is let go
// in time changes no row; Ctrl-C while the commit waits or writes commits nothing.
#include <gtest/gtest.h>

#include <signal.h>

#include <random>
#include <string>
#include <thread>

#include "database_files.h"
#include "other_processes.h"

namespace cuopr::refhost::testing {
namespace {

constexpr milliseconds kLongEnough{10000};

std::vector<std::string> liquidate(const std::string& db, const std::string& out, std::vector<std::string> more = {}) {
  std::vector<std::string> args{"liquidate", "--db", db, "--period", "2024-01", "--out", out};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// A demo payroll in which half the loans have no balance row (their balance is 0.0): a look-up
// that finds no row ends its statement, and a connection without a statement under way holds
// no lock for another connection to wait for.
std::string payroll_with_gaps(const ScratchFolder& f, std::size_t employees, const std::string& name) {
  const std::string db = f.path(name);
  copy_database(demo_database(employees), db);
  run_sql(db, "DELETE FROM BALANCES WHERE rowid % 2 = 0");
  return db;
}

TEST(ReadingALockedDatabase, WaitsForTheWriterAndSaysWhoItIs) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db"), quiet = f.path("quiet.csv"), out = f.path("rows.csv");
  copy_database(base_payroll_database(), db);
  ASSERT_EQ(run_host(liquidate(db, quiet)).status, 0);

  SqliteShell writer(db);
  writer.send("BEGIN EXCLUSIVE;");
  writer.sync();
  HostRun host(liquidate(db, out));
  ASSERT_TRUE(host.err_holds("waiting for the lock on " + db, kLongEnough)) << host.err();
  EXPECT_NE(host.err().find("held by process " + std::to_string(writer.pid()) + " (a write transaction)"),
            std::string::npos)
      << host.err();
  writer.send("ROLLBACK;");
  writer.sync();
  EXPECT_EQ(host.wait(), 0) << host.err();
  EXPECT_EQ(read_file(out), read_file(quiet));
}

TEST(ReadingALockedDatabase, ALockThatOutlastsTheWaitEndsTheRunWithItsOwnStatus) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db"), out = f.path("rows.csv");
  copy_database(base_payroll_database(), db);
  SqliteShell writer(db);
  writer.send("BEGIN EXCLUSIVE;");
  writer.sync();
  HostRun host(liquidate(db, out, {"--lock-wait", "1"}));
  ASSERT_TRUE(host.ends_within(kLongEnough));
  EXPECT_EQ(host.wait(), 7) << host.err();
  EXPECT_NE(host.err().find(db + " stayed locked, held by process " + std::to_string(writer.pid()) +
                            " (a write transaction), for longer than the 1 s that the run waits for a lock"),
            std::string::npos)
      << host.err();
  EXPECT_EQ(host.err().find("bad data"), std::string::npos) << host.err();
  EXPECT_FALSE(file_exists(out));
}

class LocksDuringTheRun : public ::testing::TestWithParam<const char*> {};

// Another process takes the write lock every few milliseconds while the run reads and commits
// (the slow module makes the run last some hundreds of them): the run waits each time, and its
// rows and its commit are those of a run that met no one.
TEST_P(LocksDuringTheRun, ChangeNoRow) {
  const ScratchFolder f;
  const std::string quiet = payroll_with_gaps(f, 200, "quiet.db"), db = payroll_with_gaps(f, 200, "payroll.db");
  const std::vector<std::string> options{"--commit", "--jobs", GetParam(), "--module", CUOPR_SLOW_MODULE_PATH};
  ASSERT_EQ(run_host(liquidate(quiet, f.path("quiet.csv"), options)).status, 0);

  CommandResult r;
  long held_during = 0;
  {
    const LockPulser pulser(db);
    while (pulser.times_held() < 3) std::this_thread::sleep_for(milliseconds(1));
    const long held_before = pulser.times_held();
    r = run_host(liquidate(db, f.path("rows.csv"), options));
    held_during = pulser.times_held() - held_before;
  }
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(f.path("rows.csv")), read_file(f.path("quiet.csv")));
  EXPECT_EQ(database_state(db), database_state(quiet));
  EXPECT_GT(held_during, 30) << "the other process hardly held the lock during the run";
  RecordProperty("locks_held_during_the_run", static_cast<int>(held_during));
}

INSTANTIATE_TEST_SUITE_P(Jobs, LocksDuringTheRun, ::testing::Values("1", "3"));

// A lock taken in the middle of the run, while the workers liquidate, and held past the wait.
TEST(LocksDuringTheRun, ALockThatOutlastsTheWaitInAWorkerEndsTheRunWithItsOwnStatus) {
  const ScratchFolder f;
  const std::string db = payroll_with_gaps(f, 1000, "payroll.db"), out = f.path("rows.csv");
  HostRun host(liquidate(db, out, {"--jobs", "2", "--lock-wait", "1", "--module", CUOPR_SLOW_MODULE_PATH}));
  std::this_thread::sleep_for(milliseconds(400));
  SqliteShell writer(db);
  writer.send("BEGIN EXCLUSIVE;");
  writer.sync();
  ASSERT_FALSE(host.ends_within(milliseconds(0))) << "the run ended before the lock was taken: " << host.err();
  ASSERT_TRUE(host.ends_within(kLongEnough));
  EXPECT_EQ(host.wait(), 7) << host.err();
  EXPECT_NE(host.err().find("worker "), std::string::npos) << host.err();
  EXPECT_NE(host.err().find(db + " stayed locked, held by process " + std::to_string(writer.pid())), std::string::npos)
      << host.err();
  EXPECT_FALSE(file_exists(out));
}

class CommitBehindAReader : public ::testing::TestWithParam<std::size_t> {};

// A read transaction of another process keeps the commit from writing (rollback journal mode):
// it waits at most the lock wait, saying for whom, and then ends with nothing committed. A
// commit large enough to spill its pages before the end must not wait once for each spill.
TEST_P(CommitBehindAReader, WaitsAtMostTheLockWait) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db"), out = f.path("rows.csv");
  copy_database(GetParam() == 0 ? base_payroll_database() : demo_database(GetParam()), db);
  const std::string before = database_state(db);
  SqliteShell reader(db);
  reader.send("BEGIN; SELECT count(*) FROM MSP;");
  reader.sync();

  const auto start = std::chrono::steady_clock::now();
  HostRun host(liquidate(db, out, {"--commit", "--lock-wait", "2"}));
  ASSERT_TRUE(host.err_holds("waiting for the lock on " + db + ", held by process " + std::to_string(reader.pid()) +
                                 " (a read transaction), for at most 2 s",
                             kLongEnough))
      << host.err();
  ASSERT_TRUE(host.ends_within(kLongEnough)) << "still waiting";
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(host.wait(), 7) << host.err();
  EXPECT_LT(took, std::chrono::seconds(8));
  EXPECT_FALSE(file_exists(out));
  reader.send("COMMIT;");
  reader.sync();
  EXPECT_EQ(database_state(db), before);
}

INSTANTIATE_TEST_SUITE_P(Payrolls, CommitBehindAReader, ::testing::Values(0, 20000));

TEST(InterruptedCommit, CtrlCWhileTheCommitWaitsCommitsNothing) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db"), out = f.path("rows.csv");
  copy_database(base_payroll_database(), db);
  const std::string before = database_state(db);
  SqliteShell reader(db);
  reader.send("BEGIN; SELECT count(*) FROM MSP;");
  reader.sync();

  HostRun host(liquidate(db, out, {"--commit"}));
  ASSERT_TRUE(host.err_holds("waiting for the lock on " + db, kLongEnough)) << host.err();
  kill(host.pid(), SIGINT);
  ASSERT_TRUE(host.ends_within(milliseconds(2000))) << "Ctrl-C did not end the wait";
  EXPECT_EQ(host.wait(), 128 + SIGINT) << host.err();
  EXPECT_NE(host.err().find("interrupted; no output was written and nothing was committed"), std::string::npos)
      << host.err();
  EXPECT_FALSE(file_exists(out));
  reader.send("COMMIT;");
  reader.sync();
  EXPECT_EQ(database_state(db), before);
}

// Ctrl-C at any moment of a run that commits: ended by the signal with nothing committed, or,
// when the commit was made before it came, done with the whole period.
TEST(InterruptedCommit, CtrlCAtAnyMomentCommitsAllOrNothing) {
  const ScratchFolder f;
  const std::string original = demo_database(20000);
  const std::string before = database_state(original);
  const std::string done = f.path("done.db");
  copy_database(original, done);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_host(liquidate(done, f.path("done.csv"), {"--commit"})).status, 0);
  const auto run_time = std::chrono::steady_clock::now() - start;
  const std::string after = database_state(done);

  std::mt19937 random(20241224);
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(run_time * 1.2).count();
  int interrupted = 0, committed = 0;
  for (int round = 0; round < 16; ++round) {
    const std::string db = f.path("interrupted.db");
    copy_database(original, db);
    HostRun host(liquidate(db, f.path("interrupted.csv"), {"--commit"}));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(longest + 1)));
    kill(host.pid(), SIGINT);
    const int status = host.wait();
    const std::string state = database_state(db);
    if (status == 128 + SIGINT) {
      EXPECT_EQ(state, before) << "round " << round << ": interrupted, but something was committed";
      ++interrupted;
    } else {
      EXPECT_EQ(status, 0) << "round " << round << ": " << host.err();
      EXPECT_EQ(state, after) << "round " << round;
      ++committed;
    }
  }
  RecordProperty("interrupted_with_nothing_committed", interrupted);
  RecordProperty("done_before_the_signal", committed);
}

}  // namespace
}  // namespace cuopr::refhost::testing
