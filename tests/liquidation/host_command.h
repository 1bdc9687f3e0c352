// Helpers of the liquidation tests: running cuopr-host as a user would (in a session of its
// own, so that it has no terminal to ask and takes the command line's answers), scratch
// folders, whole files, and the rows of a database table as text.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cuopr::refhost::testing {

struct CommandResult {
  int status = -1;  // the exit status; 128 + n when killed by signal n
  std::string out;
  std::string err;
};

CommandResult run_host(const std::vector<std::string>& arguments);

// The command line of cuopr-host with these arguments, made before a fork so that the child
// has only to exec it.
class HostCommandLine {
public:
  explicit HostCommandLine(const std::vector<std::string>& arguments);
  // In the child: becomes cuopr-host, or ends with status 127.
  [[noreturn]] void exec();

private:
  std::vector<std::string> text_;
  std::vector<char*> argv_;
};

// The exit status of a finished process as a shell gives it: 128 + n when killed by signal n.
int exit_status_of(int wait_status);

// Where a started cuopr-host writes, and what it may write. A descriptor of -1 is closed in it.
struct HostStreams {
  std::string in_path = "/dev/null";   // its standard input
  std::string out_path = "/dev/null";  // opened for appending, unless out_fd is given
  int out_fd = -2;
  std::string err_path = "/dev/null";  // opened for appending, unless err_fd is given
  int err_fd = -2;
  // A limit on the size of the files that it writes, with the signal of the limit ignored,
  // so that a write past it fails as on a full disk.
  rlim_t file_size_limit = RLIM_INFINITY;
};
// Starts cuopr-host without a terminal and without waiting for it.
pid_t start_host(const std::vector<std::string>& arguments, const HostStreams& streams = {});
// Its exit status; 128 + n when killed by signal n.
int wait_for_host(pid_t pid);

// A fresh folder, removed with everything in it at the end of the test.
class ScratchFolder {
public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string path(const std::string& name) const { return (root_ / name).string(); }

private:
  std::filesystem::path root_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// Runs SQL (one or more statements) on a database file.
void run_sql(const std::string& db_path, const std::string& sql);
// Every row of the query, one line each, columns separated by '|', in the query's order.
std::string query_text(const std::string& db_path, const std::string& query);

// A demo payroll of that many employees, written once per test program and copied from.
std::string demo_database(std::size_t employees);
// The small clean payroll of tests/liquidation/base_payroll.sql, made once per test program.
std::string base_payroll_database();

}  // namespace cuopr::refhost::testing
