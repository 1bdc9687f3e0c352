// Faults during a liquidation that commits: the process killed with SIGKILL at any moment,
// an output that cannot be written (a path in no folder, a disk that is full). The database
// is afterwards exactly as before or holds the whole period, never a part of it, and an
// output that fails leaves the database and the previous output file as they were. An import
// of a folder killed at any moment leaves every table as before or holds all of its files.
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
  ASSERT_EQ(wait_for_host(start_host(commit_run(done, f.path("done.csv"), "1"))), 0);
  const auto run_time = std::chrono::steady_clock::now() - start;
  const std::string after = committed_state(done);
  ASSERT_NE(before, after);

  std::mt19937 random(20241222);
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(run_time * 1.3).count();
  int as_before = 0, whole = 0, output_ready_beside = 0;
  for (int round = 0; round < 60; ++round) {
    const std::string db = f.path("killed.db");
    copy_database(original, db);
    const std::string out = f.path("killed.csv");
    write_file(out, "the previous run's rows\n");
    const pid_t pid = start_host(commit_run(db, out, round % 3 == 0 ? "2" : "1"));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(longest + 1)));
    kill(pid, SIGKILL);
    wait_for_host(pid);
    const std::string state = committed_state(db);  // opening it rolls back what was half done
    ASSERT_TRUE(state == before || state == after) << "round " << round << ": a part of the period is in the database";
    (state == before ? as_before : whole) += 1;
    // The output is renamed into place only after the commit; a run killed in between leaves
    // it whole beside it, marked ready.
    std::string ready;
    for (const auto& entry : fs::directory_iterator(f.path("")))
      if (entry.path().filename().string().starts_with("killed.csv.ready-")) ready = read_file(entry.path());
    if (state == before) {
      EXPECT_EQ(read_file(out), "the previous run's rows\n") << "round " << round;
    } else if (read_file(out) != read_file(f.path("done.csv"))) {
      EXPECT_EQ(ready, read_file(f.path("done.csv")))
          << "round " << round << ": the run committed, and its output is nowhere";
      ++output_ready_beside;
    }
    for (const auto& entry : fs::directory_iterator(f.path("")))
      if (entry.path().filename().string().starts_with("killed.csv.")) fs::remove(entry.path());
  }
  RecordProperty("killed_before_commit", as_before);
  RecordProperty("killed_after_commit", whole);
  RecordProperty("killed_after_commit_before_the_rename", output_ready_beside);
}

// What an import of movements and balances changes, and that the file is whole.
std::string imported_state(const std::string& db) {
  {
    Database writable(db, false);  // rolls back what a killed import left half done
    writable.exec("SELECT count(*) FROM sqlite_master");
  }
  return query_text(db, "PRAGMA integrity_check") + query_text(db, "SELECT count(*), total(Valor) FROM LIB") +
         query_text(db, "SELECT count(*), total(Saldo) FROM BALANCES");
}

TEST(KilledImport, LeavesEveryTableAsBeforeOrWithAllOfItsFiles) {
  const ScratchFolder f;
  const std::string original = demo_database(kEmployees);
  const std::string before = imported_state(original);
  fs::create_directory(f.path("month"));
  // As a spreadsheet writes them where the comma is the decimal mark.
  std::string movements = "EMPLEADO;N_PRESTAMO;FECHA;Valor;Abono;Marca\r\n";
  std::string balances =
      "\xEF\xBB\xBF"
      "EMPLEADO;N_PRESTAMO;CONCEPTO;Saldo\r\n";
  for (int i = 0; i < 100000; ++i)
    movements += "E" + std::to_string(i % 997) + ";L" + std::to_string(i) + ";2024-01-0" + std::to_string(1 + i % 9) +
                 " 00:00:00;" + std::to_string(i % 500) + ",25;0;X\r\n";
  for (int i = 0; i < 20000; ++i) balances += "E" + std::to_string(i) + ";L" + std::to_string(i) + ";K01;1.000,5\r\n";
  write_file(f.path("month/LIB.csv"), movements);
  write_file(f.path("month/BALANCES.csv"), balances);
  const std::vector<std::string> import = {"import",    "--db",        "",  "--folder",       f.path("month"),
                                           "--replace", "--delimiter", ";", "--decimal-comma"};
  const std::string done = f.path("done.db");
  copy_database(original, done);
  std::vector<std::string> args = import;
  args[2] = done;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(wait_for_host(start_host(args)), 0);
  const auto import_time = std::chrono::steady_clock::now() - start;
  const std::string after = imported_state(done);
  ASSERT_NE(before, after);

  std::mt19937 random(20270101);
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(import_time * 1.2).count();
  int as_before = 0, whole = 0;
  for (int round = 0; round < 30; ++round) {
    const std::string db = f.path("killed.db");
    copy_database(original, db);
    args[2] = db;
    const pid_t pid = start_host(args);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(longest + 1)));
    kill(pid, SIGKILL);
    wait_for_host(pid);
    const std::string state = imported_state(db);
    ASSERT_TRUE(state == before || state == after) << "round " << round << ": a part of the import is in the database";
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
  HostStreams streams;
  streams.file_size_limit = 4096;
  const int status = wait_for_host(start_host(commit_run(db, out, "1"), streams));
  EXPECT_NE(status, 0);
  EXPECT_LT(status, 128) << "ended by a signal instead of an error";
  EXPECT_EQ(read_file(out), "the previous run's rows\n");
  EXPECT_EQ(committed_state(db), before);
}

}  // namespace
}  // namespace cuopr::refhost::testing
