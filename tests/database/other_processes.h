// Helpers of the tests that run cuopr-host beside other processes on the same database file:
// the sqlite3 shell driven line by line (to hold a transaction while cuopr-host runs, or to be
// killed in the middle of one), cuopr-host started and watched while it runs, a process that
// takes the write lock again and again, and cuopr-host run as a user who may not write where
// root could.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "../liquidation/host_command.h"

namespace cuopr::refhost::testing {

using std::chrono::milliseconds;

// `sqlite3 DB`, reading what it is sent; it waits up to 10 s for a lock.
class SqliteShell {
public:
  explicit SqliteShell(const std::string& db_path);
  // Ends its input and waits for it to end.
  ~SqliteShell();
  SqliteShell(const SqliteShell&) = delete;
  SqliteShell& operator=(const SqliteShell&) = delete;
  pid_t pid() const { return pid_; }
  // Lines of SQL or dot-commands.
  void send(const std::string& lines);
  // Waits until everything sent so far is done (the shell prints a marker after it).
  void sync();
  // Ends it by SIGKILL, as a crash in the middle of whatever it does.
  void kill_now();

private:
  pid_t pid_ = -1;
  int to_shell_ = -1;
  int from_shell_ = -1;
  std::string output_;
  int markers_ = 0;
};

// cuopr-host started in a session of its own (no terminal), its output kept in files.
class HostRun {
public:
  explicit HostRun(const std::vector<std::string>& arguments);
  // Kills it if it is still running.
  ~HostRun();
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;
  pid_t pid() const { return pid_; }
  // True once its standard error holds the text, false when it has not within the time.
  bool err_holds(const std::string& text, milliseconds within);
  // True when it has ended within the time.
  bool ends_within(milliseconds within);
  // Waits for its end: the exit status, 128 + n when killed by signal n.
  int wait();
  std::string err() const;

private:
  ScratchFolder capture_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// A process that takes the write lock of the file again and again for a few milliseconds,
// changing nothing, until it is destroyed.
class LockPulser {
public:
  explicit LockPulser(const std::string& db_path);
  ~LockPulser();
  LockPulser(const LockPulser&) = delete;
  LockPulser& operator=(const LockPulser&) = delete;
  // How many times it has held the lock so far.
  long times_held() const;

private:
  pid_t pid_ = -1;
  long* count_ = nullptr;  // in memory shared with the child
};

// run_host with the folder kept from writes (mode 555) and as a user who may not write where
// the folder's mode does not let it: root runs it as the user nobody, anyone else as
// themselves. The folder's mode is given back afterwards.
CommandResult run_host_where_it_may_not_write(const std::string& folder, const std::vector<std::string>& arguments);

}  // namespace cuopr::refhost::testing
