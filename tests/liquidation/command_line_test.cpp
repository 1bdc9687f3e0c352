// The command line: a word that is no command is named; "help" shows the help; a choice takes
// its names only and a count its decimal digits only; a value refused is shown cut and with
// its odd bytes spelt out. Every refusal is status 2 and runs nothing.
#include <gtest/gtest.h>

#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

using namespace std::string_literals;

// Runs the host program once for each row of a table and compares its exit status and a piece of
// its output with what the row expects. The rows are built by a function that extends one complete
// liquidate command, and they hold placeholder words where a database path belongs. The test swaps
// those for real paths just before the run, then looks for the message on standard output after a
// success and on standard error after a refusal.
struct CommandLine {
  std::string name;
  std::vector<std::string> args;  // after the program; "DB" stands for a clean payroll
  int status;
  std::string message;  // on standard error (status 0: on standard output)
};

// GoogleTest finds this by argument-dependent lookup and shows a row by its name instead of
// dumping the object's bytes.
void PrintTo(const CommandLine& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kLiquidate = {"liquidate", "--db", "DB", "--period", "2024-01"};

// The base command already has its database and period, so a refusal can be put down to the words
// appended here.
std::vector<std::string> liquidate_with(std::vector<std::string> more) {
  std::vector<std::string> args = kLiquidate;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<CommandLine> table() {
  // Shared start of the refusals of --jobs; a row adds the value in quotes. The range is tried
  // just outside both ends, with 0 and 257, while "02" passes further down because a leading zero
  // is still decimal.
  const std::string jobs = "--jobs: expected a whole number from 1 to 256 in decimal digits, got ";
  return {
      {"unknown_command",
       {"bogus"},
       2,
       "cuopr-host: no command \"bogus\"; the commands are run-case, liquidate, init, demo"},
      {"unknown_command_with_options", {"liquidat", "--db", "DB"}, 2, "no command \"liquidat\""},
      {"no_command", {}, 2, "cuopr-host: a command is required; the commands are run-case, liquidate, init, demo"},
      {"help", {"help"}, 0, "Subcommands:"},
      {"help_of_a_command", {"help", "liquidate"}, 0, "--skip-invalid"},
      {"jobs_in_hex", liquidate_with({"--jobs", "0x4"}), 2, jobs + "\"0x4\""},
      {"jobs_in_binary", liquidate_with({"--jobs", "0b100"}), 2, jobs + "\"0b100\""},
      {"jobs_in_octal", liquidate_with({"--jobs", "0o4"}), 2, jobs + "\"0o4\""},
      {"jobs_with_an_exponent", liquidate_with({"--jobs", "1e1"}), 2, jobs + "\"1e1\""},
      {"jobs_negative", liquidate_with({"--jobs", "-1"}), 2, "--jobs"},
      {"jobs_zero", liquidate_with({"--jobs", "0"}), 2, jobs + "\"0\""},
      {"jobs_too_many", liquidate_with({"--jobs", "257"}), 2, jobs + "\"257\""},
      {"jobs_beyond_any_number", liquidate_with({"--jobs", "99999999999999999999999"}), 2,
       jobs + "\"99999999999999999999999\""},
      {"database_is_a_folder", {"liquidate", "--db", "/", "--period", "2024-01"}, 2, "cannot open database /"},
      {"format_by_number", liquidate_with({"--format", "1"}), 2, "--format: expected one of csv, json, got \"1\""},
      {"format_in_capitals", liquidate_with({"--format", "JSON"}), 2,
       "--format: expected one of csv, json, got \"JSON\""},
      {"answer_by_number", liquidate_with({"--on-sql-error", "1"}), 2,
       "--on-sql-error: expected one of end, go-on, got \"1\""},
      {"employees_in_hex",
       {"demo", "--db", "DB.new", "--employees", "0x10"},
       2,
       "--employees: expected a whole number from 1 to 10000000 in decimal digits, got \"0x10\""},
      {"long_value_cut", liquidate_with({"--format", std::string(100000, 'j')}), 2,
       "got \"" + std::string(64, 'j') + "\"... (100000 bytes)\n"},
      {"control_bytes_spelt_out", liquidate_with({"extra\x1b[2J\n"}), 2,
       "The following argument was not expected: extra\\x1b[2J\\x0a\n"},
      {"allow_empty_without_commit", liquidate_with({"--allow-empty"}), 2, "--allow-empty requires --commit"},
      {"names_and_decimal_digits_taken",
       liquidate_with({"--format", "json", "--on-sql-error", "go-on", "--jobs", "02"}), 0, "\"employee\":\"E01\""},
  };
}

class CommandLineTest : public ::testing::TestWithParam<CommandLine> {};

TEST_P(CommandLineTest, StatusAndMessage) {
  const CommandLine& c = GetParam();
  const ScratchFolder f;
  std::vector<std::string> args = c.args;
  // Works on a copy, as the parameter is const. Only a whole word is replaced, so "DB.new" is not
  // touched by the first test; it becomes a path in the scratch folder, which has no file of that
  // name yet.
  for (auto& a : args) {
    if (a == "DB") a = base_payroll_database();
    if (a == "DB.new") a = f.path("new.db");
  }
  const CommandResult r = run_host(args);
  EXPECT_EQ(r.status, c.status) << r.err;
  const std::string& where = c.status == 0 ? r.out : r.err;
  // The message may be any part of the output, so a row can give just the piece that matters. A
  // failure shows at most 2000 bytes of it.
  EXPECT_NE(where.find(c.message), std::string::npos) << where.substr(0, 2000);
  if (c.status != 0) {
    EXPECT_EQ(r.out, "");
    // Keeps a refusal short however long the refused value is: the row with 100000 bytes passes
    // only if the value is cut, there to 64 bytes and a count.
    EXPECT_LT(r.err.size(), 1000u);
  }
}

// The row's name becomes the end of the test's name, as in
// Table/CommandLineTest.StatusAndMessage/jobs_in_hex. GoogleTest therefore needs the names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineTest, ::testing::ValuesIn(table()),
                         [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace cuopr::refhost::testing
