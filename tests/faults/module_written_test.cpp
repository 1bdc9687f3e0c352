// The module file written over or into while a run with workers that commits is under way: the
// run goes on with the code that it loaded, commits the rows that code gives, and records the
// digest of that code; the parent ends with its status, never with a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "../liquidation/host_command.h"
#include "refhost/files/sha256.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kEmployees = 3000;

std::string sha256_of(const std::string& bytes) {
  Sha256 hash;
  hash.add(bytes);
  return sha256_hex(hash.finish());
}

std::vector<std::string> commit_run(const ScratchFolder& f, const std::string& db) {
  return {"liquidate", "--db",
          db,          "--period",
          "2024-01",   "--commit",
          "--jobs",    "4",
          "--out",     f.path("rows.csv"),
          "--trace",   f.path("trace.txt"),
          "--module",  f.path("module.so")};
}

// Writes the bytes over the file in place, as cp does: the same file, cut to nothing, written again.
void write_over(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

// Writes zeros into the file from its middle on, without changing its size.
void write_into(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const off_t size = lseek(fd, 0, SEEK_END);
  const std::string zeros(static_cast<std::size_t>(size), '\0');
  ASSERT_EQ(pwrite(fd, zeros.data(), zeros.size() / 2, 0), static_cast<ssize_t>(zeros.size() / 2));
  ASSERT_EQ(pwrite(fd, zeros.data(), zeros.size() - zeros.size() / 2, size / 2),
            static_cast<ssize_t>(zeros.size() - zeros.size() / 2));
  close(fd);
}

struct Change {
  const char* name;
  std::function<void(const std::string&)> change;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class ModuleWrittenTest : public ::testing::TestWithParam<Change> {};

TEST_P(ModuleWrittenTest, TheRunKeepsTheCodeItLoadedAndRecordsIt) {
  const ScratchFolder f;
  const std::string loaded = read_file(CUOPR_SLOW_MODULE_PATH);

  // The same run with the file left alone: its rows, trace and duration.
  const std::string quiet_db = f.path("quiet.db");
  fs::copy_file(demo_database(kEmployees), quiet_db);
  write_file(f.path("module.so"), loaded);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(wait_for_host(start_host(commit_run(f, quiet_db))), 0);
  const auto run_time = std::chrono::steady_clock::now() - start;
  const std::string quiet_rows = read_file(f.path("rows.csv")), quiet_trace = read_file(f.path("trace.txt"));
  const std::string results = "SELECT * FROM RESULTS ORDER BY PERIODO, EMPLEADO, N_PRESTAMO, SEQ";
  ASSERT_FALSE(quiet_trace.empty());

  const std::string db = f.path("payroll.db");
  fs::copy_file(demo_database(kEmployees), db);
  HostStreams streams;
  streams.err_path = f.path("err.txt");
  const pid_t pid = start_host(commit_run(f, db), streams);
  std::this_thread::sleep_for(run_time * 2 / 5);
  int wait_status = 0;
  ASSERT_EQ(waitpid(pid, &wait_status, WNOHANG), 0) << "the run was over before the file was written";
  GetParam().change(f.path("module.so"));
  const int status = wait_for_host(pid);

  const std::string err = read_file(f.path("err.txt"));
  EXPECT_EQ(status, 0) << err;
  EXPECT_TRUE(read_file(f.path("rows.csv")) == quiet_rows) << "rows of another code";
  EXPECT_TRUE(read_file(f.path("trace.txt")) == quiet_trace) << "trace records of another code";
  EXPECT_TRUE(query_text(db, results) == query_text(quiet_db, results)) << "RESULTS not as the code loaded gives them";
  EXPECT_EQ(query_text(db, "SELECT Module_SHA256, Module_Bytes FROM LIQUIDATION_RUNS"),
            sha256_of(loaded) + "|" + std::to_string(loaded.size()) + "\n");
  EXPECT_NE(read_file(f.path("module.so")), loaded);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModuleWrittenTest,
    ::testing::Values(Change{"another_module_copied_over",
                             [](const std::string& path) { write_over(path, read_file(CUOPR_MODULE_PATH)); }},
                      Change{"a_bad_file_copied_over",
                             [](const std::string& path) { write_over(path, std::string(100000, 'x')); }},
                      Change{"zeros_written_into", [](const std::string& path) { write_into(path); }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace cuopr::refhost::testing
