// The stop prompt at a terminal: cuopr-host runs on a pseudo-terminal, as in a user's shell,
// and the test types the answers. An answer it does not know is asked again; "a" goes on at
// this and every later failure; "e" ends the program. The progress line shows on the
// terminal, which standard error is here.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kQuestion = "End the program?";

class TerminalSession {
public:
  explicit TerminalSession(const std::vector<std::string>& arguments) {
    HostCommandLine command(arguments);
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) command.exec();
  }
  ~TerminalSession() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Reads what the program shows until `text` has appeared `count` times in all; false after
  // ten seconds or at the program's end.
  bool wait_for(const std::string& text, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (occurrences(text) < count) {
      if (std::chrono::steady_clock::now() > deadline || !read_some(200)) return false;
    }
    return true;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  int finish() {
    while (read_some(200)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = exit_status_of(status);
    return status_;
  }
  const std::string& shown() const { return shown_; }

private:
  std::size_t occurrences(const std::string& text) const {
    std::size_t n = 0;
    for (std::size_t at = shown_.find(text); at != std::string::npos; at = shown_.find(text, at + 1)) ++n;
    return n;
  }
  bool read_some(int milliseconds) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, milliseconds) <= 0) return waitpid(pid_, nullptr, WNOHANG) == 0;
    char chunk[4096];
    const ssize_t n = read(master_, chunk, sizeof chunk);
    if (n <= 0) return false;  // the program has ended and closed the terminal
    shown_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  pid_t pid_ = -1;
  int master_ = -1;
  int status_ = -1;
  std::string shown_;
};

std::string payroll_without_lib(const ScratchFolder& f) {
  const std::string db = f.path("payroll.db");
  fs::copy_file(demo_database(200), db);
  run_sql(db, "DROP TABLE LIB");
  return db;
}

TEST(TerminalPrompt, AsksAgainAtAnUnknownAnswerAndGoesOnAlways) {
  const ScratchFolder f;
  const std::string db = payroll_without_lib(f);
  TerminalSession session({"liquidate", "--db", db, "--period", "2024-01", "--out", f.path("rows.csv"), "--jobs", "2"});
  ASSERT_TRUE(session.wait_for(kQuestion, 1)) << session.shown();
  session.type("maybe\n");
  ASSERT_TRUE(session.wait_for("Please answer e, g or a.", 1)) << session.shown();
  ASSERT_TRUE(session.wait_for(kQuestion, 2)) << session.shown();
  session.type("a\n");
  EXPECT_EQ(session.finish(), 0) << session.shown();
  EXPECT_NE(session.shown().find("going on, as answered before"), std::string::npos) << session.shown();
  EXPECT_NE(session.shown().find(" left\x1b[K"), std::string::npos) << "no progress line on the terminal";

  const CommandResult without_terminal =
      run_host({"liquidate", "--db", db, "--period", "2024-01", "--on-sql-error", "go-on"});
  EXPECT_EQ(read_file(f.path("rows.csv")), without_terminal.out);
}

TEST(TerminalPrompt, EndWritesNothing) {
  const ScratchFolder f;
  const std::string db = payroll_without_lib(f);
  write_file(f.path("rows.csv"), "earlier rows\n");
  // The command line's answer is what Enter gives; the terminal still asks.
  TerminalSession session(
      {"liquidate", "--db", db, "--period", "2024-01", "--out", f.path("rows.csv"), "--on-sql-error", "go-on"});
  ASSERT_TRUE(session.wait_for(kQuestion, 1)) << session.shown();
  session.type("\n");
  ASSERT_TRUE(session.wait_for(kQuestion, 2)) << session.shown();
  session.type("e\n");
  EXPECT_EQ(session.finish(), 4) << session.shown();
  EXPECT_NE(session.shown().find("ended at the stop prompt, at loan 2 of "), std::string::npos) << session.shown();
  EXPECT_EQ(read_file(f.path("rows.csv")), "earlier rows\n");
}

}  // namespace
}  // namespace cuopr::refhost::testing
