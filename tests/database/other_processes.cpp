/*
 * Starts child processes with fork and follows them through pipes, files or shared memory. The
 * sqlite3 shell is fed and read over two pipes, and a marker query pairs what was sent with what
 * came back. cuopr-host writes into files of a scratch folder that the parent reads by path, while
 * the lock-taking child runs no other program and reports through a shared counter. A reaped child
 * is remembered in pid_ or status_, so that later calls do not wait for it again.
 */
#include "other_processes.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <thread>

#include <sqlite3.h>

namespace cuopr::refhost::testing {
namespace {

constexpr milliseconds kShellAnswerWait{10000};

// An exit code passes unchanged; death by signal 9 gives 128 + 9 = 137.
int status_of(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

[[noreturn]] void exec_host(const std::vector<std::string>& arguments) {
  std::vector<std::string> args{CUOPR_HOST_PATH};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into args, which must not change or go away before execv.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  // Reached only when execv fails; _exit leaves the parent's exit handlers and unflushed buffers,
  // copied by fork, alone.
  _exit(127);
}

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // A pipe may take only part of the text, and a signal may interrupt the write before any of it
    // went; both go round again from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write to the sqlite3 shell");
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

SqliteShell::SqliteShell(const std::string& db_path) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("cannot make a pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    // While the child held this end itself, its input would never come to an end.
    close(in[1]);
    close(out[0]);
    execlp("sqlite3", "sqlite3", "-batch", db_path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  // With this copy open, read() in sync() could not see the end of the shell's output.
  close(out[1]);
  to_shell_ = in[1];
  from_shell_ = out[0];
  send(".timeout 10000");
}

SqliteShell::~SqliteShell() {
  if (to_shell_ >= 0) close(to_shell_);
  if (from_shell_ >= 0) close(from_shell_);
  if (pid_ > 0) {
    int raw = 0;
    for (int i = 0; i < 200 && waitpid(pid_, &raw, WNOHANG) == 0; ++i) std::this_thread::sleep_for(milliseconds(10));
    kill(pid_, SIGKILL);
    waitpid(pid_, &raw, 0);
  }
}

void SqliteShell::send(const std::string& lines) { write_all(to_shell_, lines + "\n"); }

void SqliteShell::sync() {
  // output_ keeps all earlier answers, so each marker needs a new number: synced-1 cannot satisfy
  // a wait for synced-2.
  const std::string marker = "synced-" + std::to_string(++markers_);
  send("SELECT '" + marker + "';");
  // One deadline covers the whole answer; a chunk that arrives does not extend it.
  const auto deadline = std::chrono::steady_clock::now() + kShellAnswerWait;
  while (output_.find(marker) == std::string::npos) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{from_shell_, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
      throw std::runtime_error("the sqlite3 shell did not answer; it said: " + output_);
    char chunk[4096];
    const ssize_t n = read(from_shell_, chunk, sizeof chunk);
    if (n <= 0) throw std::runtime_error("the sqlite3 shell ended; it said: " + output_);
    output_.append(chunk, static_cast<std::size_t>(n));
  }
}

void SqliteShell::kill_now() {
  kill(pid_, SIGKILL);
  int raw = 0;
  waitpid(pid_, &raw, 0);
  // Tells the destructor that the child is already reaped; the pipes stay open until then.
  pid_ = -1;
}

HostRun::HostRun(const std::vector<std::string>& arguments) {
  const std::string err_path = capture_.path("err");
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    // Standard output is dropped; only standard error reaches the scratch folder.
    dup2(null, 1);
    dup2(err, 2);
    exec_host(arguments);
  }
}

HostRun::~HostRun() {
  if (status_ < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    wait();
  }
}

bool HostRun::err_holds(const std::string& text, milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    // The file is read afresh each round and before the clock is checked, so a limit of 0 still
    // looks once.
    if (err().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

bool HostRun::ends_within(milliseconds within) {
  if (status_ >= 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      // A child can be reaped only once, so its status is stored here for wait() and the
      // destructor.
      status_ = status_of(raw);
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

int HostRun::wait() {
  // A second waitpid would fail and leave raw at 0, which would read as a clean exit.
  if (status_ < 0) {
    int raw = 0;
    waitpid(pid_, &raw, 0);
    status_ = status_of(raw);
  }
  return status_;
}

std::string HostRun::err() const { return read_file(capture_.path("err")); }

LockPulser::LockPulser(const std::string& db_path) {
  // Mapped shared before the fork: an ordinary variable would be copied, and the parent would
  // never see the child count.
  void* shared = mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) throw std::runtime_error("cannot map shared memory");
  count_ = static_cast<long*>(shared);
  *count_ = 0;
  pid_ = fork();
  if (pid_ == 0) {
    // The connection is opened in the child because an SQLite connection must not be carried
    // across a fork.
    sqlite3* db = nullptr;
    if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) _exit(1);
    sqlite3_busy_timeout(db, 10000);
    for (;;) {
      if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        std::this_thread::sleep_for(milliseconds(3));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        // Counted after the rollback, so a failed BEGIN adds nothing and a hold still under way is
        // not included.
        std::atomic_ref<long>(*count_).fetch_add(1);
      }
      // The gap lets other connections get the lock between two holds.
      std::this_thread::sleep_for(milliseconds(2));
    }
  }
}

LockPulser::~LockPulser() {
  kill(pid_, SIGKILL);
  int raw = 0;
  waitpid(pid_, &raw, 0);
  munmap(count_, sizeof(long));
}

long LockPulser::times_held() const { return std::atomic_ref<long>(*count_).load(); }

CommandResult run_host_where_it_may_not_write(const std::string& folder, const std::vector<std::string>& arguments) {
  if (chmod(folder.c_str(), 0555) != 0) throw std::runtime_error("cannot change the mode of " + folder);
  const ScratchFolder capture;
  const std::string out_path = capture.path("out"), err_path = capture.path("err");
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null = open("/dev/null", O_RDONLY);
    // Opened before the change of user, since nobody might not be able to create files in the
    // scratch folder.
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(out, 1);
    dup2(err, 2);
    constexpr uid_t kNobody = 65534;
    // Groups go first and the user last: after setuid the process could no longer change its
    // groups. Status 126 tells this failure from 127, a failed exec.
    if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(126);
    exec_host(arguments);
  }
  int raw = 0;
  // The folder must stay read-only until the host has ended, and its output files are complete
  // only then.
  waitpid(pid, &raw, 0);
  if (chmod(folder.c_str(), 0755) != 0) throw std::runtime_error("cannot change the mode of " + folder);
  CommandResult r;
  r.status = status_of(raw);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  return r;
}

}  // namespace cuopr::refhost::testing
