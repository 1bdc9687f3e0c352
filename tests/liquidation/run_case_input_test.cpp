// run-case on inputs that cannot be read and outputs that cannot be written: a folder,
// /proc/self/mem, a missing file, a folder as standard input, a number that no double holds,
// a full disk. Each ends with its
// own status and a message that says why; none aborts the program.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

struct RunCaseInput {
  std::string name;
  std::vector<std::string> args;  // "FOLDER", "CASE" stand for a folder and a case file
  std::string input;              // standard input: "FOLDER", "CASES" (one case a line), "HUGE" or a path
  std::string output;             // standard output: empty for a file, or a path
  int status;
  std::string message;
};

void PrintTo(const RunCaseInput& c, std::ostream* os) { *os << c.name; }

std::vector<RunCaseInput> table() {
  return {
      {"a_folder", {"run-case", "FOLDER"}, "/dev/null", "", 2, ": it is a folder"},
      {"process_memory",
       {"run-case", "/proc/self/mem"},
       "/dev/null",
       "",
       2,
       "cannot read /proc/self/mem: Input/output error"},
      {"no_such_file", {"run-case", "FOLDER/none.json"}, "/dev/null", "", 2, "none.json: No such file or directory"},
      {"a_folder_as_standard_input", {"run-case", "-"}, "FOLDER", "", 2, "cannot read standard input: it is a folder"},
      {"a_folder_as_the_lines", {"run-case", "--jsonl"}, "FOLDER", "", 2, "cannot read standard input: Is a directory"},
      {"a_number_beyond_a_double", {"run-case", "-"}, "HUGE", "", 1, "-: not JSON: "},
      {"a_number_beyond_a_double_on_a_line", {"run-case", "--jsonl"}, "HUGE", "", 1, "line 1: not JSON: "},
      {"a_full_disk",
       {"run-case", "CASE"},
       "/dev/null",
       "/dev/full",
       5,
       "cannot write the outcomes to standard output"},
      {"a_full_disk_for_the_lines",
       {"run-case", "--jsonl"},
       "CASES",
       "/dev/full",
       5,
       "cannot write the outcomes to standard output"},
  };
}

class RunCaseInputTest : public ::testing::TestWithParam<RunCaseInput> {};

TEST_P(RunCaseInputTest, EndsWithItsStatusAndSaysWhy) {
  const RunCaseInput& c = GetParam();
  const ScratchFolder f;
  const auto golden =
      nlohmann::json::parse(read_file(CUOPR_LIQUIDATION_DATA_DIR "/../cases/capital/basedev_lowercase_s.json"));
  write_file(f.path("case.json"), golden["case"].dump());
  write_file(f.path("cases.jsonl"), golden["case"].dump() + "\n" + golden["case"].dump() + "\n");
  write_file(f.path("huge.json"), R"({"MSP": {"Per_I": 1e400}})");
  auto place = [&](std::string s) {
    if (s.rfind("FOLDER", 0) == 0) return f.path(".") + s.substr(6);
    if (s == "CASE") return f.path("case.json");
    if (s == "CASES") return f.path("cases.jsonl");
    if (s == "HUGE") return f.path("huge.json");
    return s;
  };
  std::vector<std::string> args;
  for (const auto& a : c.args) args.push_back(place(a));
  HostStreams streams;
  streams.in_path = place(c.input);
  streams.out_path = c.output.empty() ? f.path("out") : c.output;
  streams.err_path = f.path("err");
  const int status = wait_for_host(start_host(args, streams));
  const std::string err = read_file(streams.err_path);
  EXPECT_EQ(status, c.status) << err;
  EXPECT_NE(err.find(c.message), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Table, RunCaseInputTest, ::testing::ValuesIn(table()),
                         [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace cuopr::refhost::testing
