// What cuopr-host takes for the module, and how a run lives through a module that fails: a
// library whose export is not CUOPR in version F is refused before anything is read or
// written; a module that crashes is reported with the loan it crashed at, in one process as
// with workers, and leaves nothing behind; workers end with their parent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

namespace fs = std::filesystem;

std::string fake_module(const std::string& name) { return CUOPR_FAKE_MODULE_DIR "/libfake_module_" + name + ".so"; }

struct RefusedModule {
  std::string name;
  std::string path;
  std::string message;
};

std::vector<RefusedModule> refused_modules() {
  return {
      {"unversioned", fake_module("unversioned"), "exports CUOPR without a version, not CUOPR@F"},
      {"version_g", fake_module("version_g"), "exports CUOPR in another version than F, not CUOPR@F"},
      {"no_cuopr", fake_module("no_cuopr"), "has no export CUOPR@F"},
      {"not_a_library", CUOPR_LIQUIDATION_DATA_DIR "/base_payroll.sql", "cannot load the module"},
  };
}

void PrintTo(const RefusedModule& m, std::ostream* os) { *os << m.name; }

class RefusedModuleTest : public ::testing::TestWithParam<RefusedModule> {};

TEST_P(RefusedModuleTest, NothingIsReadOrWritten) {
  const RefusedModule& m = GetParam();
  const ScratchFolder f;
  const std::string db = f.path("payroll.db");
  fs::copy_file(base_payroll_database(), db);
  ASSERT_EQ(run_host({"liquidate", "--db", db, "--period", "2024-01", "--commit"}).status, 0);
  const std::string bytes = read_file(db);

  const CommandResult r = run_host(
      {"liquidate", "--db", db, "--period", "2024-01", "--commit", "--out", f.path("rows.csv"), "--module", m.path});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find(m.message), std::string::npos) << r.err;
  EXPECT_EQ(read_file(db), bytes);
  EXPECT_FALSE(fs::exists(f.path("rows.csv")));

  const CommandResult c = run_host(
      {"run-case", CUOPR_LIQUIDATION_DATA_DIR "/../cases/capital/basedev_lowercase_s.json", "--module", m.path});
  EXPECT_EQ(c.status, 3) << c.err;
  EXPECT_NE(c.err.find(m.message), std::string::npos) << c.err;
  EXPECT_EQ(c.out, "");
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedModuleTest, ::testing::ValuesIn(refused_modules()),
                         [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace cuopr::refhost::testing
