// Where a liquidation writes, and in what order: an output that is the database or another
// output is refused before anything runs; standard output gets the rows only at the end, and a
// failure there is an error that says what was committed; every output is whole and marked
// ready before the commit and put in place after it; what a killed run leaves beside an output
// is removed by the next run, which says what it was, while a running run's files are left
// alone; an output name as long as the folder takes is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <sqlite3.h>

#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

const std::string kResults = "SELECT * FROM RESULTS ORDER BY PERIODO, EMPLEADO, N_PRESTAMO, SEQ";

std::vector<std::string> liquidation(const std::string& db, std::vector<std::string> more) {
  std::vector<std::string> args{"liquidate", "--db", db, "--period", "2024-01"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string scratch_copy(const ScratchFolder& f, const std::string& name = "p.db") {
  const std::string db = f.path(name);
  fs::copy_file(base_payroll_database(), db);
  return db;
}

std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The folder's temporary files of an output whose name starts with `stem`.
std::vector<std::string> temporary_files(const std::string& folder, const std::string& stem) {
  std::vector<std::string> found;
  for (const auto& name : files_in(folder))
    if (name.starts_with(stem + ".tmp-") || name.starts_with(stem + ".ready-")) found.push_back(name);
  return found;
}

// Waits up to ten seconds for a temporary file of that stage to appear.
std::string wait_for_temporary_file(const std::string& folder, const std::string& stem, const std::string& stage) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    for (const auto& name : temporary_files(folder, stem))
      if (name.starts_with(stem + stage)) return name;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return {};
}

// A write transaction of the test's own: the run's commit waits behind it.
class WriteLock {
public:
  explicit WriteLock(const std::string& db) {
    sqlite3_open(db.c_str(), &db_);
    held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~WriteLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  bool held() const { return held_; }

private:
  sqlite3* db_ = nullptr;
  bool held_ = false;
};

// ---- Outputs that are the database or one another

struct ClashCase {
  std::string name;
  std::function<void(const ScratchFolder&)> setup;  // links and folders beside p.db
  std::vector<std::string> options;                 // "@" stands for the scratch folder
  std::string out_to;                               // standard output appended to this file
  std::string err_to;                               // standard error appended to this file
  std::string error;                                // what the refusal says
};

void PrintTo(const ClashCase& c, std::ostream* os) { *os << c.name; }

std::string in_folder(const ScratchFolder& f, const std::string& text) {
  return text.starts_with("@") ? f.path(text.substr(1)) : text;
}

class OutputClash : public ::testing::TestWithParam<ClashCase> {};

TEST_P(OutputClash, IsRefusedBeforeAnythingRuns) {
  const ClashCase& c = GetParam();
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  if (c.setup) c.setup(f);
  // The shell makes the file that it sends standard output to before the program starts.
  if (!c.out_to.empty() && !fs::exists(in_folder(f, c.out_to))) write_file(in_folder(f, c.out_to), "");
  const std::vector<std::string> files_before = files_in(f.path(""));
  const std::string bytes = read_file(db);
  std::vector<std::string> options{"--commit"};
  for (const auto& o : c.options) options.push_back(in_folder(f, o));
  HostStreams streams;
  streams.out_path = c.out_to.empty() ? f.path("stdout") : in_folder(f, c.out_to);
  streams.err_path = c.err_to.empty() ? f.path("stderr") : in_folder(f, c.err_to);
  const int status = wait_for_host(start_host(liquidation(db, options), streams));
  const std::string err = c.err_to.empty() ? read_file(f.path("stderr")) : "";
  EXPECT_EQ(status, 2) << err;
  EXPECT_NE(err.find(c.error), std::string::npos) << err;
  EXPECT_EQ(read_file(db), bytes) << "the database was written";
  std::vector<std::string> files_after = files_in(f.path(""));
  std::erase(files_after, "stdout");
  std::erase(files_after, "stderr");
  EXPECT_EQ(files_after, files_before) << "a file was made or removed";
}

const auto make_link = [](const std::string& target, const std::string& name) {
  return [=](const ScratchFolder& f) { fs::create_symlink(target, f.path(name)); };
};

INSTANTIATE_TEST_SUITE_P(
    Table, OutputClash,
    ::testing::Values(
        ClashCase{"out_is_the_database", nullptr, {"--out", "@p.db"}, "", "", "--out "},
        ClashCase{"trace_is_the_database", nullptr, {"--trace", "@p.db"}, "", "", "is the database"},
        ClashCase{"clipboard_is_the_database", nullptr, {"--clipboard", "@p.db"}, "", "", "is the database"},
        ClashCase{"out_is_a_link_to_the_database",
                  make_link("p.db", "latest.db"),
                  {"--out", "@latest.db"},
                  "",
                  "",
                  "is the database"},
        ClashCase{"out_is_a_hard_link_to_the_database",
                  [](const ScratchFolder& f) { fs::create_hard_link(f.path("p.db"), f.path("same.db")); },
                  {"--out", "@same.db"},
                  "",
                  "",
                  "is the database"},
        ClashCase{"out_is_the_journal_not_there_yet", nullptr, {"--out", "@p.db-journal"}, "", "", "p.db-journal"},
        ClashCase{"trace_is_the_wal_by_another_folder_name",
                  [](const ScratchFolder& f) { fs::create_directory(f.path("sub")); },
                  {"--trace", "@sub/../p.db-wal"},
                  "",
                  "",
                  "p.db-wal"},
        ClashCase{"clipboard_is_a_link_to_the_shm_not_there_yet",
                  make_link("p.db-shm", "clip.txt"),
                  {"--clipboard", "@clip.txt"},
                  "",
                  "",
                  "p.db-shm"},
        ClashCase{"out_and_trace_one_file",
                  nullptr,
                  {"--out", "@rows.csv", "--trace", "@./rows.csv"},
                  "",
                  "",
                  "are the same file"},
        ClashCase{"trace_and_clipboard_one_file_through_a_link",
                  make_link("t.txt", "t-link.txt"),
                  {"--trace", "@t.txt", "--clipboard", "@t-link.txt"},
                  "",
                  "",
                  "are the same file"},
        ClashCase{
            "standard_output_appends_to_the_database", nullptr, {}, "@p.db", "", "standard output is the database"},
        ClashCase{
            "standard_output_is_the_trace", nullptr, {"--trace", "@rows.txt"}, "@rows.txt", "", "are the same file"},
        ClashCase{"standard_error_appends_to_the_database", nullptr, {"--out", "@rows.csv"}, "", "@p.db", ""}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(OutputClash, DevicesMayBeShared) {
  const ScratchFolder f;
  const CommandResult r = run_host(
      liquidation(scratch_copy(f), {"--out", "/dev/null", "--trace", "/dev/null", "--clipboard", "/dev/null"}));
  EXPECT_EQ(r.status, 0) << r.err;
}

// ---- Standard output

TEST(StandardOutput, AFullDeviceFailsTheRunBeforeItsCommit) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  const std::string results = query_text(db, kResults);
  HostStreams streams;
  streams.out_path = "/dev/full";
  streams.err_path = f.path("err");
  EXPECT_EQ(wait_for_host(start_host(liquidation(db, {"--commit"}), streams)), 5);
  const std::string err = read_file(f.path("err"));
  EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
  EXPECT_NE(err.find("nothing was committed"), std::string::npos) << err;
  EXPECT_EQ(query_text(db, kResults), results);
}

TEST(StandardOutput, AReaderThatHasGoneFailsTheRunAndItSaysWhatWasCommitted) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  close(pipe_ends[0]);  // no one reads
  HostStreams streams;
  streams.out_fd = pipe_ends[1];
  streams.err_path = f.path("err");
  const pid_t pid = start_host(liquidation(db, {"--commit"}), streams);
  close(pipe_ends[1]);
  EXPECT_EQ(wait_for_host(pid), 5) << "ended by SIGPIPE instead of an error";
  const std::string err = read_file(f.path("err"));
  EXPECT_NE(err.find("cannot write standard output: Broken pipe (0 of "), std::string::npos) << err;
  EXPECT_NE(err.find("the results were committed all the same: "), std::string::npos) << err;
  EXPECT_NE(query_text(db, kResults), "");
}

// Standard error is where the summary goes after the commit: a reader of it that has gone
// changes nothing of a run that committed, and is no signal.
TEST(StandardError, AReaderThatHasGoneChangesNoStatusOfARunThatCommitted) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  const std::string rows = run_host(liquidation(db, {})).out;
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  close(pipe_ends[0]);  // no one reads
  HostStreams streams;
  streams.out_path = f.path("rows.csv");
  streams.err_fd = pipe_ends[1];
  const pid_t pid = start_host(liquidation(db, {"--commit"}), streams);
  close(pipe_ends[1]);
  EXPECT_EQ(wait_for_host(pid), 0) << "ended by SIGPIPE after its commit";
  EXPECT_EQ(read_file(f.path("rows.csv")), rows);
  EXPECT_NE(query_text(db, kResults), "");
  EXPECT_EQ(query_text(db, "SELECT COUNT(*) FROM LIQUIDATION_RUNS"), "1\n");
}

TEST(StandardOutput, ClosedIsRefusedWhenTheRowsGoThere) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  HostStreams streams;
  streams.out_fd = -1;
  streams.err_path = f.path("err");
  EXPECT_EQ(wait_for_host(start_host(liquidation(db, {"--commit", "--trace", f.path("trace")}), streams)), 2);
  EXPECT_NE(read_file(f.path("err")).find("standard output is closed"), std::string::npos) << read_file(f.path("err"));
  EXPECT_EQ(query_text(db, kResults), "");
  EXPECT_FALSE(fs::exists(f.path("trace")));
  // With --out it is not needed, and the files opened later do not take its place.
  streams.err_path = f.path("err2");
  EXPECT_EQ(
      wait_for_host(start_host(liquidation(db, {"--out", f.path("rows.csv"), "--trace", f.path("trace")}), streams)), 0)
      << read_file(f.path("err2"));
  EXPECT_EQ(read_file(f.path("rows.csv")), run_host(liquidation(db, {})).out);
}

TEST(StandardOutput, AFileThatIsAppendedToGetsTheRowsOnlyOfARunThatSucceeded) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  const std::string rows = run_host(liquidation(db, {})).out;
  write_file(f.path("all.csv"), "earlier\n");
  HostStreams streams;
  streams.out_path = f.path("all.csv");
  EXPECT_EQ(wait_for_host(start_host(liquidation(db, {}), streams)), 0);
  EXPECT_EQ(read_file(f.path("all.csv")), "earlier\n" + rows);
  // A loan whose movements cannot be read ends the run at the stop prompt.
  run_sql(db, "ALTER TABLE LIB RENAME TO LIB_GONE");
  EXPECT_EQ(wait_for_host(start_host(liquidation(db, {"--on-sql-error", "end"}), streams)), 4);
  EXPECT_EQ(read_file(f.path("all.csv")), "earlier\n" + rows);
}

// A path that names one of the run's own descriptors is written through it, as a device is:
// the file that standard output or standard error was sent to keeps its name and gets the
// trace, and on standard error the summary after it, never a file renamed over it.
struct DescriptorPath {
  const char* name;
  const char* path;
  bool standard_error;  // else standard output
};

void PrintTo(const DescriptorPath& d, std::ostream* os) { *os << d.path; }

class DescriptorOutput : public ::testing::TestWithParam<DescriptorPath> {};

TEST_P(DescriptorOutput, IsWrittenThroughTheDescriptorNeverReplaced) {
  const ScratchFolder f;
  const std::string db = f.path("p.db");
  fs::copy_file(demo_database(400), db);
  ASSERT_EQ(run_host(liquidation(db, {"--out", "/dev/null", "--trace", f.path("trace.txt")})).status, 0);
  const std::string trace = read_file(f.path("trace.txt"));
  ASSERT_FALSE(trace.empty());

  const std::string stream = f.path("stream.txt");
  write_file(stream, "earlier\n");
  struct stat before {};
  ASSERT_EQ(stat(stream.c_str(), &before), 0);
  HostStreams streams;
  (GetParam().standard_error ? streams.err_path : streams.out_path) = stream;
  const int status =
      wait_for_host(start_host(liquidation(db, {"--out", f.path("rows.csv"), "--trace", GetParam().path}), streams));
  const std::string written = read_file(stream);
  EXPECT_EQ(status, 0) << written;
  struct stat after {};
  ASSERT_EQ(stat(stream.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
  EXPECT_TRUE(written.starts_with("earlier\n" + trace)) << written;
  if (GetParam().standard_error)
    EXPECT_NE(written.find("  trace: " + std::string(GetParam().path) + "\n", trace.size()), std::string::npos)
        << written;
  else
    EXPECT_EQ(written, "earlier\n" + trace);
  EXPECT_EQ(files_in(f.path("")), (std::vector<std::string>{"p.db", "rows.csv", "stream.txt", "trace.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Paths, DescriptorOutput,
                         ::testing::Values(DescriptorPath{"dev_stderr", "/dev/stderr", true},
                                           DescriptorPath{"proc_self_fd_2", "/proc/self/fd/2", true},
                                           DescriptorPath{"dev_stdout", "/dev/stdout", false},
                                           DescriptorPath{"dev_fd_1", "/dev/fd/1", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- The order of a run's end, and what a killed run leaves

// An output name of as many bytes as a name in a folder may have with room for nothing else,
// and one a little shorter.
const std::string kLongestName(255, 'r');
const std::string kLongName = std::string(246, 'n') + ".csv";

class KilledRun : public ::testing::TestWithParam<std::string> {};

// The commit waits behind the test's lock: by then the rows and the trace are whole in their
// ready files, and the earlier files are still in place. Killed there, the run leaves the
// database as it was; the next run removes the ready files and says what they were.
TEST_P(KilledRun, AtItsCommitLeavesReadyFilesThatTheNextRunRemoves) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  const std::string name = GetParam();
  const std::string out = f.path(name), trace = f.path("trace.txt");
  write_file(out, "earlier rows\n");
  write_file(trace, "earlier trace\n");
  const CommandResult plain = run_host(liquidation(db, {"--trace", f.path("plain.trace")}));
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string before = read_file(db);

  const pid_t pid = [&] {
    const WriteLock lock(db);
    EXPECT_TRUE(lock.held());
    const pid_t started = start_host(liquidation(db, {"--commit", "--out", out, "--trace", trace}));
    const std::string stem = name.substr(0, 242);
    const std::string ready = wait_for_temporary_file(f.path(""), stem, ".ready-");
    EXPECT_FALSE(ready.empty()) << "no ready file while the commit waits";
    EXPECT_FALSE(wait_for_temporary_file(f.path(""), "trace.txt", ".ready-").empty());
    EXPECT_EQ(read_file(f.path(ready)), plain.out);
    EXPECT_EQ(read_file(out), "earlier rows\n");
    EXPECT_EQ(read_file(trace), "earlier trace\n");
    kill(started, SIGKILL);
    return started;
  }();
  EXPECT_EQ(wait_for_host(pid), 128 + SIGKILL);
  EXPECT_EQ(read_file(db), before) << "the database changed";

  const CommandResult next = run_host(liquidation(db, {"--out", out, "--trace", trace}));
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_NE(next.err.find("ended during or right after its commit"), std::string::npos) << next.err;
  EXPECT_NE(next.err.find("removed " + f.path("trace.txt.ready-")), std::string::npos) << next.err;
  EXPECT_EQ(temporary_files(f.path(""), name.substr(0, 242)), std::vector<std::string>{});
  EXPECT_EQ(temporary_files(f.path(""), "trace.txt"), std::vector<std::string>{});
  EXPECT_EQ(read_file(out), plain.out);
  EXPECT_EQ(read_file(trace), read_file(f.path("plain.trace")));
}

// Killed while it waits to open its clipboard output (a pipe that no one reads yet): its rows
// file is still being written, and the next run says that the killed run committed nothing.
TEST_P(KilledRun, WhileWritingLeavesAFileThatTheNextRunRemoves) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  const std::string name = GetParam();
  const std::string out = f.path(name);
  ASSERT_EQ(mkfifo(f.path("clipboard").c_str(), 0600), 0);
  const pid_t pid = start_host(liquidation(db, {"--commit", "--out", out, "--clipboard", f.path("clipboard")}));
  const std::string writing = wait_for_temporary_file(f.path(""), name.substr(0, 242), ".tmp-");
  EXPECT_FALSE(writing.empty());
  kill(pid, SIGKILL);
  EXPECT_EQ(wait_for_host(pid), 128 + SIGKILL);

  const CommandResult next = run_host(liquidation(db, {"--out", out}));
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_NE(next.err.find("removed " + f.path(writing) + " ("), std::string::npos) << next.err;
  EXPECT_NE(next.err.find("that run committed nothing"), std::string::npos) << next.err;
  EXPECT_EQ(temporary_files(f.path(""), name.substr(0, 242)), std::vector<std::string>{});
  EXPECT_EQ(read_file(out), run_host(liquidation(db, {})).out);
}

INSTANTIATE_TEST_SUITE_P(Names, KilledRun, ::testing::Values("rows.csv", kLongName, kLongestName),
                         [](const auto& param_info) {
                           return "name_of_" + std::to_string(param_info.param.size()) + "_bytes";
                         });

// A second run that writes the same output while the first waits at its commit leaves the
// first's files alone; the first then puts its own in place.
TEST(Leftovers, ARunningRunsFilesAreLeftAlone) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  const std::string out = f.path("rows.csv");
  pid_t first = -1;
  {
    const WriteLock lock(db);
    ASSERT_TRUE(lock.held());
    first = start_host(liquidation(db, {"--commit", "--out", out}));
    const std::string ready = wait_for_temporary_file(f.path(""), "rows.csv", ".ready-");
    ASSERT_FALSE(ready.empty());
    const CommandResult second = run_host(liquidation(db, {"--out", out}));
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err.find("removed"), std::string::npos) << second.err;
    EXPECT_TRUE(fs::exists(f.path(ready)));
  }
  EXPECT_EQ(wait_for_host(first), 0);
  EXPECT_EQ(temporary_files(f.path(""), "rows.csv"), std::vector<std::string>{});
  EXPECT_EQ(read_file(out), run_host(liquidation(db, {})).out);
  EXPECT_NE(query_text(db, kResults), "");
}

// ---- Names and files

TEST(OutputNames, AsLongAsTheFolderTakesAreWritten) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  const CommandResult r =
      run_host(liquidation(db, {"--commit", "--out", f.path(kLongestName), "--trace", f.path(kLongName)}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(f.path(kLongestName)), run_host(liquidation(db, {})).out);
  ASSERT_EQ(run_host(liquidation(db, {"--trace", f.path("plain.trace")})).status, 0);
  EXPECT_EQ(read_file(f.path(kLongName)), read_file(f.path("plain.trace")));
  fs::remove(f.path("plain.trace"));
  EXPECT_EQ(files_in(f.path("")), (std::vector<std::string>{kLongName, "p.db", kLongestName}));
}

// The clipboard file belongs to the run that wrote it: one without failed statements leaves
// it empty rather than keeping an earlier run's.
TEST(Clipboard, TheFileIsWrittenAlsoWhenNoStatementFailed) {
  const ScratchFolder f;
  const std::string db = scratch_copy(f);
  write_file(f.path("clipboard.txt"), "SELECT an earlier run's statement\n");
  const CommandResult r = run_host(liquidation(db, {"--clipboard", f.path("clipboard.txt")}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(f.path("clipboard.txt")), "");
}

}  // namespace
}  // namespace cuopr::refhost::testing
