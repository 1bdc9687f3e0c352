// A liquidation on a shared server: a writer that commits while the run liquidates changes
// nothing of the run (every process reads the run's one snapshot), and its commit is then
// refused (status 8); two runs of one period that commit at once commit once; a period that
// another run is committing is refused at once (status 10); a lock held longer than the wait
// allows is status 7; Ctrl-C or a kill while the commit waits leaves the server as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "host_command.h"
#include "pg_server.h"
#include "refhost/store/postgres/pg_results_commit.h"

namespace cuopr::refhost::testing {
namespace {

const std::string kResults = "SELECT * FROM RESULTS ORDER BY PERIODO, EMPLEADO, N_PRESTAMO, SEQ";
const std::string kWrittenBack = "SELECT EMPLEADO, N_PRESTAMO, F_Ult_Int, Per_I FROM MSP ORDER BY EMPLEADO, N_PRESTAMO";

// A demo payroll on the server, and its rows from a run that commits nothing.
struct ServerPayroll {
  ScratchFolder folder;
  PgTestDatabase db;
  std::string rows;
  explicit ServerPayroll(std::size_t employees) {
    const CommandResult copied = run_host({"copy", "--from", demo_database(employees), "--to", db.uri()});
    if (copied.status != 0) throw std::runtime_error(copied.err);
    const CommandResult r = run_host({"liquidate", "--db", db.uri(), "--period", "2024-01"});
    if (r.status != 0) throw std::runtime_error(r.err);
    rows = r.out;
  }
  std::vector<std::string> commit_run(const std::string& out, const std::string& jobs = "1") const {
    return {"liquidate", "--db", db.uri(), "--period", "2024-01", "--commit", "--out", out, "--jobs", jobs};
  }
};

// Waits until a connection of cuopr-host to the database waits for a lock.
void wait_until_waiting(const std::string& uri) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (pg_query_text(uri,
                       "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                       "AND application_name = 'cuopr-host' AND wait_event_type = 'Lock'") == "0\n") {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "cuopr-host never waited for the lock";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Waits until the run has its snapshot: a connection of cuopr-host with a transaction's xmin.
void wait_until_snapshot(const std::string& uri) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (pg_query_text(uri,
                       "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                       "AND application_name = 'cuopr-host' AND backend_xmin IS NOT NULL") == "0\n") {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "cuopr-host never took its snapshot";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The writer commits while the workers wait: a lock asked for HSL after the run took its
// snapshot (which the run's own connection keeps a share lock under) holds the workers' first
// reads of HSL back until the request gives up, and meanwhile every balance goes to 0.
TEST(SharedServer, AWriterDuringTheRunChangesNothingOfItAndItsCommitIsRefused) {
  const ServerPayroll p(6000);
  for (const bool commit : {false, true}) {
    const std::string out = p.folder.path(commit ? "committed.csv" : "read.csv");
    std::vector<std::string> args{"liquidate", "--db", p.db.uri(), "--period", "2024-01", "--out", out, "--jobs", "4"};
    if (commit) args.push_back("--commit");
    HostStreams streams;
    streams.err_path = p.folder.path("err");
    const pid_t run = start_host(args, streams);
    wait_until_snapshot(p.db.uri());
    std::thread holder([&] {
      HeldConnection x(p.db.uri());
      EXPECT_THROW(x.run("SET lock_timeout = 3000; BEGIN; LOCK TABLE HSL IN ACCESS EXCLUSIVE MODE"),
                   std::runtime_error);
    });
    wait_until_waiting(p.db.uri());
    pg_run_sql(p.db.uri(), "CREATE TABLE saved AS SELECT * FROM BALANCES; UPDATE BALANCES SET Saldo = 0");
    holder.join();
    const int status = wait_for_host(run);
    if (commit) {
      EXPECT_EQ(status, 8) << read_file(p.folder.path("err"));
      EXPECT_NE(read_file(p.folder.path("err")).find("another connection has changed BALANCES"), std::string::npos)
          << read_file(p.folder.path("err"));
      EXPECT_EQ(pg_query_text(p.db.uri(), "SELECT count(*) FROM RESULTS"), "0\n");
      EXPECT_FALSE(std::filesystem::exists(out));
    } else {
      EXPECT_EQ(status, 0) << read_file(p.folder.path("err"));
      EXPECT_EQ(read_file(out), p.rows);
    }
    pg_run_sql(p.db.uri(), "TRUNCATE BALANCES; INSERT INTO BALANCES SELECT * FROM saved; DROP TABLE saved");
  }
}

TEST(SharedServer, TwoRunsThatCommitThePeriodAtOnceCommitItOnce) {
  for (int round = 0; round < 3; ++round) {
    const ServerPayroll p(1500);
    const pid_t first = start_host(p.commit_run(p.folder.path("a.csv"), "2"));
    const pid_t second = start_host(p.commit_run(p.folder.path("b.csv"), "2"));
    const int a = wait_for_host(first), b = wait_for_host(second);
    EXPECT_TRUE(a == 0 || b == 0) << a << " " << b;
    for (const int status : {a, b}) EXPECT_TRUE(status == 0 || status == 8 || status == 10) << status;
    const std::string rows = read_file(p.folder.path(a == 0 ? "a.csv" : "b.csv"));
    EXPECT_EQ(rows, p.rows);
    // Each row once: as many as the output has (less its header).
    const auto lines = static_cast<std::size_t>(std::count(rows.begin(), rows.end(), '\n'));
    EXPECT_EQ(pg_query_text(p.db.uri(), "SELECT count(*) FROM RESULTS"), std::to_string(lines - 1) + "\n");
  }
}

TEST(SharedServer, APeriodThatAnotherRunCommitsIsRefusedAtOnce) {
  const ServerPayroll p(200);
  HeldConnection other(p.db.uri());
  const auto [lock_class, key] = period_lock_key("2024-01");
  other.run("BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(lock_class) + ", " + std::to_string(key) + ")");
  write_file(p.folder.path("rows.csv"), "earlier\n");
  const auto start = std::chrono::steady_clock::now();
  const CommandResult r = run_host(p.commit_run(p.folder.path("rows.csv")));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(r.status, 10) << r.err;
  EXPECT_NE(r.err.find("PERIODO '2024-01' is being committed by another run"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(p.folder.path("rows.csv")), "earlier\n");
  EXPECT_EQ(pg_query_text(p.db.uri(), "SELECT count(*) FROM RESULTS"), "0\n");
}

TEST(SharedServer, ALockHeldLongerThanTheWaitIsStatus7) {
  const ServerPayroll p(200);
  HeldConnection other(p.db.uri());
  other.run("BEGIN; LOCK TABLE RESULTS IN SHARE MODE");
  std::vector<std::string> args = p.commit_run(p.folder.path("rows.csv"));
  args.insert(args.end(), {"--lock-wait", "2"});
  const auto start = std::chrono::steady_clock::now();
  const CommandResult r = run_host(args);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_EQ(r.status, 7) << r.err;
  EXPECT_NE(r.err.find("waiting for other connections that write to the tables, to commit, for at most 2 s"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("lock timeout"), std::string::npos) << r.err;
  EXPECT_EQ(pg_query_text(p.db.uri(), "SELECT count(*) FROM RESULTS"), "0\n");
}

// The commit waits for the first table of its lock; meanwhile another connection changes a
// table: inserts, deletes, updates, and updates in a savepoint of a transaction that began
// before the run.
TEST(SharedServer, ATableChangedBeforeTheCommitLocksItRefusesTheCommit) {
  const ServerPayroll p(300);
  const std::vector<std::pair<std::string, std::string>> changes = {
      {"LIB", "INSERT INTO LIB VALUES ('E00001', 'X-1', '2024-01-02', 1, 0, 'X')"},
      {"HSL", "DELETE FROM HSL WHERE ctid = (SELECT min(ctid) FROM HSL)"},
      {"MSP", "UPDATE MSP SET Cuota = Cuota + 1 WHERE ctid = (SELECT min(ctid) FROM MSP)"},
      {"VARIABLES", "UPDATE VARIABLES SET VALOR = VALOR WHERE ctid = (SELECT min(ctid) FROM VARIABLES)"},
  };
  for (const auto& [table, sql] : changes) {
    HeldConnection blocker(p.db.uri());
    blocker.run("BEGIN; LOCK TABLE TNM IN SHARE MODE");
    HostStreams streams;
    streams.err_path = p.folder.path("err");
    const pid_t run = start_host(p.commit_run(p.folder.path("rows.csv")), streams);
    wait_until_waiting(p.db.uri());
    pg_run_sql(p.db.uri(), sql);
    blocker.run("COMMIT");
    EXPECT_EQ(wait_for_host(run), 8) << table;
    EXPECT_NE(read_file(p.folder.path("err")).find("another connection has changed " + table), std::string::npos)
        << read_file(p.folder.path("err"));
    EXPECT_EQ(pg_query_text(p.db.uri(), "SELECT count(*) FROM RESULTS"), "0\n");
  }
  // A transaction that began before the run, and changed a row in a savepoint before it too,
  // commits while the run waits: its row version is of a transaction that the run's snapshot
  // did not see.
  HeldConnection early(p.db.uri());
  early.run(
      "BEGIN; SELECT 1; SAVEPOINT s; UPDATE BALANCES SET Saldo = Saldo + 1 WHERE ctid = "
      "(SELECT min(ctid) FROM BALANCES); RELEASE s");
  HeldConnection blocker(p.db.uri());
  blocker.run("BEGIN; LOCK TABLE TNM IN SHARE MODE");
  const pid_t run = start_host(p.commit_run(p.folder.path("rows.csv")));
  wait_until_waiting(p.db.uri());
  early.run("COMMIT");
  blocker.run("COMMIT");
  EXPECT_EQ(wait_for_host(run), 8);
  EXPECT_EQ(pg_query_text(p.db.uri(), "SELECT count(*) FROM RESULTS"), "0\n");
}

TEST(SharedServer, CtrlCOrAKillWhileTheCommitWaitsLeavesTheServerAsItWas) {
  const ServerPayroll p(300);
  ASSERT_EQ(run_host(p.commit_run(p.folder.path("first.csv"))).status, 0);
  const std::string results = pg_query_text(p.db.uri(), kResults), msp = pg_query_text(p.db.uri(), kWrittenBack);
  pg_run_sql(p.db.uri(), "UPDATE BALANCES SET Saldo = Saldo + 10");
  for (const int signal : {SIGINT, SIGKILL}) {
    HeldConnection blocker(p.db.uri());
    blocker.run("BEGIN; LOCK TABLE RESULTS IN SHARE MODE");
    write_file(p.folder.path("rows.csv"), "earlier\n");
    const pid_t run = start_host(p.commit_run(p.folder.path("rows.csv"), "2"));
    wait_until_waiting(p.db.uri());
    kill(run, signal);
    EXPECT_EQ(wait_for_host(run), 128 + signal);
    blocker.run("COMMIT");
    EXPECT_EQ(read_file(p.folder.path("rows.csv")), "earlier\n");
    EXPECT_EQ(pg_query_text(p.db.uri(), kResults), results);
    EXPECT_EQ(pg_query_text(p.db.uri(), kWrittenBack), msp);
    // No connection of the run is left behind, holding a lock.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pg_query_text(p.db.uri(),
                         "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                         "AND application_name = 'cuopr-host'") != "0\n")
      ASSERT_LT(std::chrono::steady_clock::now(), give_up);
  }
}

}  // namespace
}  // namespace cuopr::refhost::testing
