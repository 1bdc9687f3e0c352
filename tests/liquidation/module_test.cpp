// What cuopr-host takes for the module, and how a run lives through a module that fails: a
// library whose export is not CUOPR in version F is refused before anything is read or
// written; a module that crashes is reported with the loan it crashed at, in one process as
// with workers, and leaves nothing behind; workers end with their parent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

std::string fake_module(const std::string& name) { return CUOPR_FAKE_MODULE_DIR "/libfake_module_" + name + ".so"; }

struct RefusedModule {
  std::string name;
  std::string path;
  std::string message;
};

std::vector<RefusedModule> refused_modules() {
  return {
      {"unversioned", fake_module("unversioned"), "exports CUOPR without a version, not CUOPR@F"},
      {"version_g", fake_module("version_g"), "exports CUOPR in another version than F, not CUOPR@F"},
      {"no_cuopr", fake_module("no_cuopr"), "has no export CUOPR@F"},
      {"not_a_library", CUOPR_LIQUIDATION_DATA_DIR "/base_payroll.sql", "cannot load the module"},
      // Read into a private copy before it is loaded, a device would be read without end.
      {"a_device", "/dev/zero", "cannot load the module: /dev/zero is no regular file"},
  };
}

void PrintTo(const RefusedModule& m, std::ostream* os) { *os << m.name; }

class RefusedModuleTest : public ::testing::TestWithParam<RefusedModule> {};

TEST_P(RefusedModuleTest, NothingIsReadOrWritten) {
  const RefusedModule& m = GetParam();
  const ScratchFolder f;
  const std::string db = f.path("payroll.db");
  fs::copy_file(base_payroll_database(), db);
  ASSERT_EQ(run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit"}).status, 0);
  const std::string bytes = read_file(db);

  const CommandResult r = run_host(
      {"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out", f.path("rows.csv"), "--module", m.path});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find(m.message), std::string::npos) << r.err;
  EXPECT_EQ(read_file(db), bytes);
  EXPECT_FALSE(fs::exists(f.path("rows.csv")));

  const CommandResult c = run_host(
      {"run-case", CUOPR_LIQUIDATION_DATA_DIR "/../cases/capital/basedev_lowercase_s.json", "--module", m.path});
  EXPECT_EQ(c.status, 3) << c.err;
  EXPECT_NE(c.err.find(m.message), std::string::npos) << c.err;
  EXPECT_EQ(c.out, "");
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedModuleTest, ::testing::ValuesIn(refused_modules()),
                         [](const auto& param) { return param.param.name; });

// A module that crashes at one loan (the loans of employee E02): in one process as with
// workers, the run ends with status 5 and names the signal and the loan, writes and commits
// nothing, and leaves no temporary file.
TEST(CrashingModule, IsReportedWithItsLoanAndLeavesNothing) {
  for (const std::string jobs : {"1", "3"}) {
    const ScratchFolder f;
    const std::string db = f.path("payroll.db");
    fs::copy_file(base_payroll_database(), db);
    const std::string bytes = read_file(db);
    write_file(f.path("rows.csv"), "earlier rows\n");
    const CommandResult r =
        run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out", f.path("rows.csv"), "--trace",
                  f.path("trace.txt"), "--jobs", jobs, "--module", fake_module("aborts")});
    EXPECT_EQ(r.status, 5) << jobs << ": " << r.err;
    EXPECT_NE(r.err.find("died of signal 6 (Aborted) during the call for loan 3 of 5 (EMPLEADO 'E02', N_PRESTAMO "
                         "'L-3'); no output was written and nothing was committed"),
              std::string::npos)
        << jobs << ": " << r.err;
    EXPECT_EQ(read_file(db), bytes);
    EXPECT_EQ(read_file(f.path("rows.csv")), "earlier rows\n");
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(f.path("."))) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"payroll.db", "rows.csv"})) << jobs;
  }
}

// A module that refuses the call of one loan: the run ends with the refusal's status and its
// message, and writes and commits nothing, in one process as with workers.
TEST(RefusingModule, EndsTheRunWithTheRefusalAndLeavesNothing) {
  for (const std::string jobs : {"1", "3"}) {
    const ScratchFolder f;
    const std::string db = f.path("payroll.db");
    fs::copy_file(base_payroll_database(), db);
    const std::string bytes = read_file(db);
    write_file(f.path("rows.csv"), "earlier rows\n");
    const CommandResult r = run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out",
                                      f.path("rows.csv"), "--jobs", jobs, "--module", fake_module("refuses")});
    EXPECT_EQ(r.status, 9) << jobs << ": " << r.err;
    EXPECT_NE(r.err.find("the module refused the call of loan 3 (EMPLEADO 'E02', N_PRESTAMO 'L-3'), refusal 201"),
              std::string::npos)
        << jobs << ": " << r.err;
    EXPECT_NE(r.err.find("no output was written and nothing was committed"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(db), bytes);
    EXPECT_EQ(read_file(f.path("rows.csv")), "earlier rows\n");
  }
}

// The workers of a run that is killed, or stopped by a signal it catches, end with it. The
// test's helper process takes in the orphans (a subreaper), so that it can tell whether any
// worker outlives cuopr-host.
std::string workers_after_the_host_ends(const std::string& db, int signal_number) {
  int report[2];
  if (pipe(report) != 0) return "no pipe";
  const pid_t helper = fork();
  if (helper == 0) {
    close(report[0]);
    std::string text;
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    HostCommandLine command(
        {"liquidate", "--db", db, "--period", "2024-01", "--jobs", "3", "--module", fake_module("hangs")});
    const pid_t host = fork();
    if (host == 0) {
      setsid();
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      command.exec();
    }
    // Its three workers, once they are there.
    std::vector<pid_t> workers;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (workers.size() < 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::ifstream children("/proc/" + std::to_string(host) + "/task/" + std::to_string(host) + "/children");
      workers.clear();
      for (pid_t pid = 0; children >> pid;) workers.push_back(pid);
    }
    text += "workers " + std::to_string(workers.size()) + "\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // in the module's call by now
    kill(host, signal_number);
    int status = 0;
    waitpid(host, &status, 0);
    text += "host " + std::to_string(exit_status_of(status)) + "\n";
    // Whatever the host left behind comes to this process: reaped here, or still running.
    const auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::size_t alive = workers.size();
    while (alive > 0 && std::chrono::steady_clock::now() < grace) {
      while (waitpid(-1, &status, WNOHANG) > 0) {
      }
      alive = 0;
      for (const pid_t w : workers) alive += kill(w, 0) == 0;
      if (alive > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    text += "alive " + std::to_string(alive) + "\n";
    for (const pid_t w : workers) kill(w, SIGKILL);
    if (write(report[1], text.data(), text.size()) < 0) _exit(2);
    _exit(0);
  }
  close(report[1]);
  std::string text;
  char chunk[256];
  for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  close(report[0]);
  waitpid(helper, nullptr, 0);
  return text;
}

TEST(Workers, EndWithTheirParent) {
  const std::string db = base_payroll_database();
  EXPECT_EQ(workers_after_the_host_ends(db, SIGKILL), "workers 3\nhost 137\nalive 0\n");
  EXPECT_EQ(workers_after_the_host_ends(db, SIGTERM), "workers 3\nhost 143\nalive 0\n");
}

}  // namespace
}  // namespace cuopr::refhost::testing
