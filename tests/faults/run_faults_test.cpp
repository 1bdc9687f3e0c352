// Faults during a liquidation that commits: the process killed with SIGKILL at any moment,
// an output that cannot be written (a path in no folder, a disk that is full). The database
// is afterwards exactly as before or holds the whole period, never a part of it, and an
// output that fails leaves the database and the previous output file as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "../liquidation/host_command.h"
#include "refhost/store/sqlite/database.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kEmployees = 400;

// What a commit changes: the period's rows and the fields written back, and that the file is whole.
std::string committed_state(const std::string& db) {
  // A process killed inside its transaction leaves a hot journal: the next connection that
  // may write rolls it back before anything is read.
  {
    Database writable(db, false);
    writable.exec("SELECT count(*) FROM sqlite_master");
  }
  return query_text(db, "PRAGMA integrity_check") +
         query_text(db, "SELECT * FROM RESULTS ORDER BY PERIODO, EMPLEADO, N_PRESTAMO, SEQ") +
         query_text(db, "SELECT EMPLEADO, N_PRESTAMO, F_Ult_Int, Per_I FROM MSP ORDER BY EMPLEADO, N_PRESTAMO");
}

void copy_database(const std::string& from, const std::string& to) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(to + suffix);
  fs::copy_file(from, to);
}

// Starts cuopr-host without a terminal; with a file size limit when one is given, and the
// signal of that limit ignored, so that a write past it fails as on a full disk.
pid_t start_host(const std::vector<std::string>& arguments, rlim_t file_size_limit = RLIM_INFINITY) {
  HostCommandLine command(arguments);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (file_size_limit != RLIM_INFINITY) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{file_size_limit, file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0), dup2(null, 1), dup2(null, 2);
    command.exec();
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return exit_status_of(status);
}

std::vector<std::string> commit_run(const std::string& db, const std::string& out, const std::string& jobs) {
  return {"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out", out, "--jobs", jobs};
}

TEST(KilledCommit, LeavesTheDatabaseAsBeforeOrWithTheWholePeriod) {
  const ScratchFolder f;
  const std::string original = demo_database(kEmployees);
  const std::string before = committed_state(original);

  const std::string done = f.path("done.db");
  copy_database(original, done);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(wait_for(start_host(commit_run(done, f.path("done.csv"), "1"))), 0);
  const auto run_time = std::chrono::steady_clock::now() - start;
  const std::string after = committed_state(done);
  ASSERT_NE(before, after);

  std::mt19937 random(20241222);
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(run_time * 1.3).count();
  int as_before = 0, whole = 0;
  for (int round = 0; round < 60; ++round) {
    const std::string db = f.path("killed.db");
    copy_database(original, db);
    const pid_t pid = start_host(commit_run(db, f.path("killed.csv"), round % 3 == 0 ? "2" : "1"));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(longest + 1)));
    kill(pid, SIGKILL);
    wait_for(pid);
    const std::string state = committed_state(db);  // opening it rolls back what was half done
    ASSERT_TRUE(state == before || state == after) << "round " << round << ": a part of the period is in the database";
    (state == before ? as_before : whole) += 1;
  }
  RecordProperty("killed_before_commit", as_before);
  RecordProperty("killed_after_commit", whole);
}

TEST(FailedOutput, APathInNoFolderChangesNothing) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db");
  copy_database(demo_database(kEmployees), db);
  const std::string before = committed_state(db);
  const CommandResult r = run_host(commit_run(db, f.path("no-such-folder/rows.csv"), "1"));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("no-such-folder"), std::string::npos) << r.err;
  EXPECT_EQ(committed_state(db), before);
}

TEST(FailedOutput, AFullDiskChangesNothing) {
  const ScratchFolder f;
  const std::string db = f.path("payroll.db");
  copy_database(demo_database(kEmployees), db);
  const std::string before = committed_state(db);
  const std::string out = f.path("rows.csv");
  write_file(out, "the previous run's rows\n");
  // Room for 4 KiB per file: the rows of this payroll need more.
  const int status = wait_for(start_host(commit_run(db, out, "1"), 4096));
  EXPECT_NE(status, 0);
  EXPECT_LT(status, 128) << "ended by a signal instead of an error";
  EXPECT_EQ(read_file(out), "the previous run's rows\n");
  EXPECT_EQ(committed_state(db), before);
}

}  // namespace
}  // namespace cuopr::refhost::testing
