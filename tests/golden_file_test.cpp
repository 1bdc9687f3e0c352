// The golden file's wrapper and the comparison that run-case --check makes.
#include "refhost/cases/golden_file.h"

#include <gtest/gtest.h>

#include "refhost/cases/case_file.h"

namespace cuopr::refhost {
namespace {

using nlohmann::ordered_json;

// Pins down how two outcomes are compared and how a case document is read. Each table row pairs
// two JSON texts with the exact lines that outcome_differences and difference_line must produce
// for them. The remaining tests give read_case_document a bare case, a wrapped one and one with an
// unknown key.
struct Comparison {
  const char* expected;
  const char* calculated;
  std::vector<std::string> lines;  // the differences, as --check prints them
};

// Numbers compare by value, so 1951 equals 1951.0, but 0 and false differ in type. An absent key
// reads as nothing, which is distinct from null and from an empty array.
const Comparison kComparisons[] = {
    {R"({"amount": 1951})", R"({"amount": 1951.0})", {}},
    {R"({"amount": -0.0})", R"({"amount": 0})", {}},
    {R"({"ended": 0})", R"({"ended": false})", {"ended: expected 0, calculated false"}},
    {R"({"refused": null})", R"({"refused": {"code": 201}})", {R"(refused: expected null, calculated {"code":201})"}},
    {R"({"trace": ["a", "b"]})", R"({"trace": ["a"]})", {R"(trace[1]: expected "b", calculated nothing)"}},
    {R"({"rows": [{"amount": 1}]})",
     R"({"rows": [{"amount": 2, "code": "K"}]})",
     {"rows[0].amount: expected 1, calculated 2", R"(rows[0].code: expected nothing, calculated "K")"}},
    {R"({"sql": [], "calls": []})", R"({"calls": []})", {"sql: expected [], calculated nothing"}},
    {R"({"MSP": {"F_Ult_Int": "2023-01-31"}})",
     R"({"MSP": {"F_Ult_Int": [31, 1, 231, 7]}})",
     {R"(MSP.F_Ult_Int: expected "2023-01-31", calculated [31,1,231,7])"}},
};

TEST(OutcomeDifferences, NamesEachPlaceWhereTheOutcomesDiffer) {
  for (const auto& c : kComparisons) {
    std::vector<std::string> lines;
    for (const auto& d : outcome_differences(ordered_json::parse(c.expected), ordered_json::parse(c.calculated)))
      lines.push_back(difference_line(d));
    // Whole vectors are compared, so an extra, missing or reordered line fails, and an empty list
    // demands no difference.
    EXPECT_EQ(lines, c.lines) << c.expected << " against " << c.calculated;
  }
}

TEST(CaseDocument, ABareCaseIsItsOwnCase) {
  const auto json = nlohmann::json::parse(R"({"MSP": {"EMPLEADO": "E01"}})");
  const CaseDocument document = read_case_document(json);
  EXPECT_EQ(document.case_json, json);
  EXPECT_FALSE(document.expected);
}

TEST(CaseDocument, AGoldenFileGivesItsCaseAndExpectedOutcome) {
  const CaseDocument document =
      read_case_document(nlohmann::json::parse(R"({"description": "d", "case": {"HSL": null}, "expected": {}})"));
  EXPECT_EQ(document.description, "d");
  EXPECT_EQ(document.case_json, nlohmann::json::parse(R"({"HSL": null})"));
  // The expected outcome here is an empty object, which must still count as present.
  ASSERT_TRUE(document.expected);
}

// Were the misspelt key ignored, the document would seem to have no expected outcome.
TEST(CaseDocument, AKeyThatNoGoldenFileHasIsNamed) {
  try {
    read_case_document(nlohmann::json::parse(R"({"case": {}, "expect": {}})"));
    FAIL() << "accepted the key expect";
  } catch (const CaseError& e) {
    EXPECT_EQ(e.key(), "expect");
  }
}

}  // namespace
}  // namespace cuopr::refhost
