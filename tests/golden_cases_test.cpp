// The golden cases: every file under tests/cases holds a case and its expected outcome. Each
// runs through the module's export, with the routines answering from SQLite, exactly as
// cuopr-host run-case runs it. The files under tests/bad_cases hold cases that the runner must
// refuse, with the key that its error names.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "refhost/cases/case_file.h"
#include "refhost/cases/run_case.h"
#include "tests/golden_case_files.h"

namespace cuopr::refhost {
namespace {

namespace fs = std::filesystem;

class GoldenCase : public testing::TestWithParam<fs::path> {};

TEST_P(GoldenCase, GivesItsExpectedOutcome) {
  const nlohmann::json file = read_json(GetParam());
  ASSERT_TRUE(file.contains("case") && file.contains("expected")) << GetParam();
  const Outcome outcome = run_case(parse_case(file["case"]), module_entry());
  // Through text, as cuopr-host prints it, so that the comparison is of what a reader sees.
  const nlohmann::json calculated = nlohmann::json::parse(dump_json(outcome_json(outcome), -1));
  const nlohmann::json& expected = file["expected"];
  EXPECT_EQ(calculated, expected) << file.value("description", "") << "\n calculated: " << calculated.dump(1)
                                  << "\n expected:   " << expected.dump(1);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenCase, testing::ValuesIn(json_files(CUOPR_CASES_DIR)),
                         [](const auto& param_info) { return case_name(param_info.param, CUOPR_CASES_DIR); });

class BadCase : public testing::TestWithParam<fs::path> {};

TEST_P(BadCase, IsRefusedNamingTheKey) {
  const nlohmann::json file = read_json(GetParam());
  const std::string wanted = file.at("error").get<std::string>();
  try {
    parse_case(file.at("case"));
    FAIL() << "accepted a bad case: " << file.value("description", "");
  } catch (const CaseError& e) {
    EXPECT_NE(std::string(e.what()).find(wanted), std::string::npos)
        << "error: " << e.what() << "\n expected it to hold: " << wanted;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadCase, testing::ValuesIn(json_files(CUOPR_BAD_CASES_DIR)),
                         [](const auto& param_info) { return case_name(param_info.param, CUOPR_BAD_CASES_DIR); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BadCase);

}  // namespace
}  // namespace cuopr::refhost
