// Case texts that are JSON of no case: nested far deeper than a case (which crashed the reader
// by the depth of its stack), a key twice in one object, a NUL after the value or in it, text
// after it. run-case and explain-case refuse each with status 1 and say why, and with --jsonl
// the line gets its error and the other lines run.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

struct BadText {
  std::string name;
  std::string text;  // a case's JSON text, without a line break
  std::string message;
};

// gtest finds this through the parameter's own namespace, so it has to stay next to BadText. It
// keeps a failure message down to the name, where the text can be 200,000 brackets long.
void PrintTo(const BadText& c, std::ostream* os) { *os << c.name; }

// The file keeps the case under its "case" key. dump() without an indent puts it on one line,
// which the --jsonl runs need because they take one case per line.
std::string golden_case() {
  const auto golden =
      nlohmann::json::parse(read_file(CUOPR_LIQUIDATION_DATA_DIR "/../cases/capital/basedev_lowercase_s.json"));
  return golden["case"].dump();
}

std::string nested(std::size_t depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

std::vector<BadText> bad_texts() {
  const std::string good = golden_case();
  // Puts another first key in front of the golden case: "{\"MSP\": {}, " plus this gives an object
  // whose own MSP comes second.
  const std::string body = good.substr(1);  // after its opening brace
  using namespace std::string_literals;
  // The object around LIB counts as a level too, so 64 arrays inside it make 65, the first depth
  // over the bound of 64. NUL positions count from 1: in the EMPLEADO text the quote is byte 22, E
  // is 23 and the NUL 24; after the golden case it is good.size() + 1. The s suffix matters, since
  // a plain literal would end at its first NUL and the bad byte would never reach the file.
  return {
      {"arrays_100000_deep", "{\"LIB\": " + nested(100000, "[", "", "]") + "}", "nested more than 64 levels deep"},
      {"objects_20000_deep", nested(20000, "{\"MSP\": ", "1", "}"), "nested more than 64 levels deep"},
      {"one_level_past_the_bound", "{\"LIB\": " + nested(64, "[", "", "]") + "}", "nested more than 64 levels deep"},
      {"a_record_twice", "{\"MSP\": {}, " + body, "the key \"MSP\" twice in one object (at MSP)"},
      {"a_field_twice", "{\"MSP\": {\"Cuota\": 1.0, \"Cuota\": 2.0}}",
       "the key \"Cuota\" twice in one object (at MSP.Cuota)"},
      {"a_key_twice_in_a_movement", "{\"LIB\": [{}, {\"Valor\": 1, \"Valor\": 1}]}",
       "the key \"Valor\" twice in one object (at LIB[1].Valor)"},
      {"a_nul_after_the_case", good + "\0"s, "a NUL byte at byte " + std::to_string(good.size() + 1)},
      {"a_nul_and_more_after_the_case", good + "\0{\"x\": 1}"s,
       "a NUL byte at byte " + std::to_string(good.size() + 1)},
      {"a_nul_inside_a_text", "{\"MSP\": {\"EMPLEADO\": \"E\0\"}}"s, "a NUL byte at byte 24"},
      {"text_after_the_case", good + " x", "not JSON: "},
  };
}

class CaseTextTest : public ::testing::TestWithParam<BadText> {};

// Runs the host with the input as its standard input and gathers what it wrote. Both output files
// are removed after reading, so a later run in the same folder can't be judged by old output.
CommandResult run_with_input(const std::vector<std::string>& args, const std::string& input, const ScratchFolder& f) {
  write_file(f.path("in"), input);
  HostStreams streams;
  streams.in_path = f.path("in");
  streams.out_path = f.path("out");
  streams.err_path = f.path("err");
  CommandResult r;
  r.status = wait_for_host(start_host(args, streams));
  r.out = read_file(f.path("out"));
  r.err = read_file(f.path("err"));
  std::filesystem::remove(f.path("out"));
  std::filesystem::remove(f.path("err"));
  return r;
}

TEST_P(CaseTextTest, IsRefusedAndSaidAndTheOtherLinesRun) {
  const BadText& c = GetParam();
  const ScratchFolder f;
  write_file(f.path("bad.json"), c.text);
  for (const char* command : {"run-case", "explain-case"}) {
    const CommandResult r = run_host({command, f.path("bad.json")});
    EXPECT_EQ(r.status, 1) << command << ": " << r.err.substr(0, 500);
    EXPECT_NE(r.err.find(f.path("bad.json") + ": " + c.message), std::string::npos)
        << command << ": " << r.err.substr(0, 500);
    EXPECT_EQ(r.out, "") << command;
  }
  const std::string good = golden_case();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"run-case", "--jsonl"},
        std::vector<std::string>{"explain-case", "--jsonl", "--format", "json"}}) {
    // The good case alone is the yardstick: its one output line must come back byte for byte
    // before and after the bad line.
    const CommandResult alone = run_with_input(args, good + "\n", f);
    ASSERT_EQ(alone.status, 0) << alone.err;
    const CommandResult r = run_with_input(args, good + "\n" + c.text + "\n" + good + "\n", f);
    EXPECT_EQ(r.status, 1) << args[0] << ": " << r.err.substr(0, 500);
    // Without a first line break, first is npos and first + 1 wraps to 0, so second is npos as
    // well and the one assertion below covers both.
    const std::size_t first = r.out.find('\n'), second = r.out.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos) << r.out.substr(0, 500);
    EXPECT_EQ(r.out.substr(0, first + 1), alone.out);
    const auto error = nlohmann::json::parse(r.out.substr(first + 1, second - first - 1));
    // Input lines count from 1, and the bad text is the second of three.
    EXPECT_NE(error.at("error").get<std::string>().find("line 2: " + c.message), std::string::npos) << error.dump();
    EXPECT_EQ(r.out.substr(second + 1), alone.out);
  }
}

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CaseTextTest, ::testing::ValuesIn(bad_texts()),
                         [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace cuopr::refhost::testing
