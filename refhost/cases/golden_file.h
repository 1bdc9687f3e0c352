// A golden file: a case with what it shows and the outcome expected of it,
// {"description": ..., "case": {...}, "expected": {...}}; and the differences of an outcome
// from the expected one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cuopr::refhost {

struct CaseDocument {
  nlohmann::json case_json;                // the case itself
  std::string description;                 // empty for a bare case
  std::optional<nlohmann::json> expected;  // none for a bare case
};

// A bare case, or the case of a golden file, whose keys are "case" and at most "description"
// and "expected" (any other key is a CaseError naming it).
CaseDocument read_case_document(const nlohmann::json& json);
// The same, taking the case out of the JSON instead of copying it (a case of many LIB rows).
CaseDocument read_case_document(nlohmann::json&& json);

// One place where two outcomes differ: its path ("rows[1].amount") and each side's value,
// none where that side has nothing there.
struct OutcomeDifference {
  std::string path;
  std::optional<nlohmann::ordered_json> expected;
  std::optional<nlohmann::ordered_json> calculated;
};

// Where calculated differs from expected. Numbers are compared by value (1951 and 1951.0 are
// one number), any other value by its JSON type and content (true is not 1).
std::vector<OutcomeDifference> outcome_differences(const nlohmann::ordered_json& expected,
                                                   const nlohmann::ordered_json& calculated);

// "rows[1].amount: expected 49, calculated 48"; a side with nothing there reads "nothing".
std::string difference_line(const OutcomeDifference& difference);

}  // namespace cuopr::refhost
