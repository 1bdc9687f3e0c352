/*
 * Starts the program at CUOPR_HOST_PATH as a child process and hands tests its exit status and
 * output, beside small helpers for files and SQLite. run_host is the blocking path: it sends the
 * child's two output streams to files in a scratch folder, waits for the exit, then reads both
 * back. demo_database and base_payroll_database build a payroll that way on first use and later
 * return the same path, so a test that changes the data has to work on a copy.
 */
#include "host_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

#include <sqlite3.h>

namespace cuopr::refhost::testing {

namespace fs = std::filesystem;

HostCommandLine::HostCommandLine(const std::vector<std::string>& arguments) : text_{CUOPR_HOST_PATH} {
  text_.insert(text_.end(), arguments.begin(), arguments.end());
  // Pointers are taken only once text_ has its last element: later growth could move the strings
  // and leave argv_ dangling.
  for (auto& a : text_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
}

void HostCommandLine::exec() {
  execv(argv_[0], argv_.data());
  // Reached only when execv fails; _exit skips the exit handlers and unflushed stdio buffers that
  // fork copied from the test program.
  _exit(127);
}

int exit_status_of(int wait_status) {
  // Exit code 2 stays 2; a kill by signal 9 gives 128 + 9 = 137.
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

pid_t start_host(const std::vector<std::string>& arguments, const HostStreams& streams) {
  HostCommandLine command(arguments);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: /dev/tty cannot be opened
    if (streams.file_size_limit != RLIM_INFINITY) {
      // The ignored signal and the limit both survive exec, so an oversized write in the host
      // returns an error instead of killing it.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{streams.file_size_limit, streams.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int in = open(streams.in_path.c_str(), O_RDONLY);
    // -2 means that no descriptor was given, so the path is opened; -1 is passed on and ends at
    // close(1) below.
    const int out =
        streams.out_fd != -2 ? streams.out_fd : open(streams.out_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int err =
        streams.err_fd != -2 ? streams.err_fd : open(streams.err_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(in, 0);
    if (out >= 0)
      dup2(out, 1);
    else
      close(1);
    dup2(err, 2);
    command.exec();
  }
  return pid;
}

int wait_for_host(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return exit_status_of(status);
}

CommandResult run_host(const std::vector<std::string>& arguments) {
  const ScratchFolder capture;
  HostStreams streams;
  streams.out_path = capture.path("out");
  streams.err_path = capture.path("err");
  CommandResult r;
  // With files instead of pipes, a child that writes much cannot block on a full pipe while the
  // parent only waits.
  r.status = wait_for_host(start_host(arguments, streams));
  r.out = read_file(streams.out_path);
  r.err = read_file(streams.err_path);
  return r;
}

ScratchFolder::ScratchFolder() {
  std::random_device seed;
  root_ = fs::temp_directory_path() / ("cuopr-liquidation-" + std::to_string(getpid()) + "-" + std::to_string(seed()));
  fs::create_directories(root_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error-code overload reports a failed removal without throwing, which a destructor must not
  // do.
  fs::remove_all(root_, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void run_sql(const std::string& db_path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(db_path.c_str(), &db);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("SQL failed: " + message + "\n" + sql);
}

std::string query_text(const std::string& db_path, const std::string& query) {
  sqlite3* db = nullptr;
  // Read-only, so a wrong path is not created as an empty database but ends in the throw below.
  sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error("query failed: " + message);
  }
  std::string text;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      if (c > 0) text += '|';
      // Amounts in full: the shortest text misses nothing of a double at 17 digits.
      if (sqlite3_column_type(stmt, c) == SQLITE_FLOAT) {
        char number[32];
        // 0.1 comes out as 0.10000000000000001, while a REAL of 1.0 is just 1.
        std::snprintf(number, sizeof number, "%.17g", sqlite3_column_double(stmt, c));
        text += number;
      } else if (const auto* t = sqlite3_column_text(stmt, c)) {
        text += reinterpret_cast<const char*>(t);
      } else {
        text += "NULL";
      }
    }
    text += '\n';
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return text;
}

std::string demo_database(std::size_t employees) {
  static std::map<std::size_t, std::string> made;
  static ScratchFolder folder;
  auto& path = made[employees];
  if (path.empty()) {
    path = folder.path("demo-" + std::to_string(employees) + ".db");
    const CommandResult r = run_host({"demo", "--db", path, "--employees", std::to_string(employees)});
    if (r.status != 0) throw std::runtime_error("cuopr-host demo failed: " + r.err);
  }
  return path;
}

std::string base_payroll_database() {
  static const ScratchFolder folder;
  // The static's initialiser runs once; if it throws, the next call tries again. The SQL needs the
  // tables that init makes, so init comes first.
  static const std::string path = [] {
    const std::string p = folder.path("base.db");
    const CommandResult r = run_host({"init", "--db", p});
    if (r.status != 0) throw std::runtime_error("cuopr-host init failed: " + r.err);
    run_sql(p, read_file(CUOPR_LIQUIDATION_DATA_DIR "/base_payroll.sql"));
    return p;
  }();
  return path;
}

}  // namespace cuopr::refhost::testing
