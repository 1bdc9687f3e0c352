// Faults during a period's close, reopen and open: the process killed with SIGKILL at any
// moment leaves the database as it was before or with the whole change, never a part of it;
// a write by another connection while the close runs commits nothing (status 8).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "../database/other_processes.h"
#include "../liquidation/host_command.h"
#include "refhost/store/sqlite/database.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

// What a close, a reopen or an open changes, and that the file is whole; the moments of the
// closes' records are left out.
std::string ledger_state(const std::string& db) {
  {
    // Rolls back the hot journal of a process killed inside its transaction.
    Database writable(db, false);
    writable.exec("SELECT count(*) FROM sqlite_master");
  }
  std::string state =
      query_text(db, "PRAGMA integrity_check") + query_text(db, "SELECT * FROM CPR ORDER BY rowid") +
      query_text(db, "SELECT EMPLEADO, N_PRESTAMO, quote(F_Ult_Int), Per_I FROM MSP ORDER BY rowid") +
      query_text(db, "SELECT quote(Saldo) FROM BALANCES ORDER BY rowid") +
      query_text(db, "SELECT quote(Marca) FROM LIB ORDER BY rowid") +
      query_text(db,
                 "SELECT EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, quote(Valor), Payable FROM RESULTS ORDER BY "
                 "PERIODO, EMPLEADO, N_PRESTAMO, SEQ");
  if (query_text(db, "SELECT count(*) FROM sqlite_master WHERE name = 'RUN_REVERTS'") == "1\n")
    state += query_text(db, "SELECT RUN FROM RUN_REVERTS ORDER BY RUN") +
             query_text(db, "SELECT RUN, Taken_By, count(*) FROM RESULTS_HISTORY GROUP BY RUN, Taken_By");
  if (query_text(db, "SELECT count(*) FROM sqlite_master WHERE name = 'PERIOD_CLOSES'") == "1\n")
    state += query_text(db, "SELECT CLOSE, RUN, Reopened_At IS NULL FROM PERIOD_CLOSES ORDER BY CLOSE") +
             query_text(db, "SELECT count(*), total(length(quote(Before_Value))) FROM PERIOD_CLOSE_VALUES");
  return state;
}

void copy_database(const std::string& from, const std::string& to) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(to + suffix);
  fs::copy_file(from, to);
}

std::vector<std::string> with_module(std::vector<std::string> a) {
  a.push_back("--module");
  a.push_back(CUOPR_MODULE_PATH);
  return a;
}

// Kills the command at random moments within the time that it takes, on copies of `original`.
void kill_at_random_moments(const std::string& original,
                            const std::function<std::vector<std::string>(const std::string&)>& command, int rounds,
                            unsigned seed) {
  const ScratchFolder f;
  const std::string before = ledger_state(original);
  const std::string done = f.path("done.db");
  copy_database(original, done);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(wait_for_host(start_host(command(done))), 0);
  const auto run_time = std::chrono::steady_clock::now() - start;
  const std::string after = ledger_state(done);
  ASSERT_NE(before, after);
  std::mt19937 random(seed);
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(run_time * 1.3).count();
  int as_before = 0, whole = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::string db = f.path("killed.db");
    copy_database(original, db);
    const pid_t pid = start_host(command(db));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(longest + 1)));
    kill(pid, SIGKILL);
    wait_for_host(pid);
    const std::string state = ledger_state(db);
    ASSERT_TRUE(state == before || state == after) << "round " << round << ": a part of the change is in the database";
    (state == before ? as_before : whole) += 1;
  }
  ::testing::Test::RecordProperty("killed_before", as_before);
  ::testing::Test::RecordProperty("killed_after", whole);
}

// A demo payroll of 400 employees with January committed; closed too, when asked.
std::string committed_payroll(const ScratchFolder& f, bool closed) {
  const std::string db = f.path(closed ? "closed.db" : "committed.db");
  copy_database(demo_database(400), db);
  if (run_host(with_module({"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out", f.path("r.csv")}))
          .status != 0)
    throw std::runtime_error("the commit failed");
  if (closed && run_host(with_module({"close", "--db", db, "--period", "2024-01"})).status != 0)
    throw std::runtime_error("the close failed");
  return db;
}

TEST(KilledClose, LeavesTheLedgerAsBeforeOrClosed) {
  const ScratchFolder f;
  kill_at_random_moments(
      committed_payroll(f, false),
      [](const std::string& db) {
        return with_module({"close", "--db", db, "--period", "2024-01", "--jobs", "2"});
      },
      30, 20250101);
}

TEST(KilledReopen, LeavesTheLedgerClosedOrAsBeforeTheClose) {
  const ScratchFolder f;
  kill_at_random_moments(
      committed_payroll(f, true),
      [](const std::string& db) {
        return std::vector<std::string>{"reopen", "--db", db, "--period", "2024-01"};
      },
      30, 20250102);
}

TEST(KilledOpen, LeavesCprAsBeforeOrWithTheNewPeriod) {
  const ScratchFolder f;
  kill_at_random_moments(
      committed_payroll(f, true),
      [](const std::string& db) {
        return std::vector<std::string>{"open", "--db", db, "--period", "2024-02", "--after", "2024-01"};
      },
      20, 20250103);
}

TEST(KilledRevert, LeavesTheRowsOfTheLastRunOrThoseBeforeIt) {
  const ScratchFolder f;
  const std::string db = committed_payroll(f, false);
  run_sql(db, "UPDATE MSP SET Cuota = Cuota + 1 WHERE EMPLEADO < 'E00100'");
  ASSERT_EQ(
      run_host(with_module({"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out", f.path("r2.csv")}))
          .status,
      0);
  kill_at_random_moments(
      db,
      [](const std::string& d) {
        return std::vector<std::string>{"revert", "--db", d, "--period", "2024-01"};
      },
      30, 20250104);
}

// The slow module makes the close's check of the rows last long enough for a write to land in it.
TEST(ChangeDuringAClose, ClosesNothingAndKeepsTheOtherChange) {
  const ScratchFolder f;
  const std::string db = committed_payroll(f, false);
  HostRun host({"close", "--db", db, "--period", "2024-01", "--module", CUOPR_SLOW_MODULE_PATH});
  std::this_thread::sleep_for(milliseconds(200));
  SqliteShell other(db);
  other.send("UPDATE LIB SET Abono = Abono + 1 WHERE rowid = 1;");
  other.sync();
  ASSERT_FALSE(host.ends_within(milliseconds(0))) << "the close ended before the change: " << host.err();
  EXPECT_EQ(host.wait(), 8) << host.err();
  EXPECT_NE(host.err().find("Nothing was changed"), std::string::npos) << host.err();
  EXPECT_EQ(query_text(db, "SELECT count(*) FROM sqlite_master WHERE name = 'PERIOD_CLOSES'"), "0\n");
  const std::string edited = ledger_state(db);
  // Run again, the close goes through.
  EXPECT_EQ(run_host(with_module({"close", "--db", db, "--period", "2024-01"})).status, 0);
  EXPECT_NE(ledger_state(db), edited);
}

}  // namespace
}  // namespace cuopr::refhost::testing
