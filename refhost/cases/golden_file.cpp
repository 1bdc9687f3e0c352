/*
 * Splits a golden file into its case, description and expected outcome, and compares two outcomes.
 * The comparison walks both JSON trees together, carrying the path down, and appends a difference
 * at each place where the values part or one side has nothing. An empty result thus means equal
 * outcomes.
 */
#include "refhost/cases/golden_file.h"

#include <utility>

#include "refhost/cases/case_file.h"
#include "refhost/text/json_text.h"

namespace cuopr::refhost {
namespace {

using nlohmann::json;
using Json = nlohmann::ordered_json;

// The keys in the calculated outcome's order (that of every outcome), then those it lacks.
void add_differences(const Json& expected, const Json& calculated, const std::string& path,
                     std::vector<OutcomeDifference>& out) {
  if (expected.is_object() && calculated.is_object()) {
    for (const auto& [key, value] : calculated.items()) {
      const std::string at = path.empty() ? key : path + "." + key;
      if (expected.contains(key))
        add_differences(expected.at(key), value, at, out);
      else
        out.push_back({at, std::nullopt, value});
    }
    for (const auto& [key, value] : expected.items())
      if (!calculated.contains(key)) out.push_back({path.empty() ? key : path + "." + key, value, std::nullopt});
    return;
  }
  if (expected.is_array() && calculated.is_array()) {
    // Elements are paired by position, so a row missing at the front shifts the later ones.
    // Expected [1,2,3] against calculated [1,5] has two places in common: [1] differs as 2 against
    // 5, and [2] is 3 against nothing.
    const std::size_t common = std::min(expected.size(), calculated.size());
    for (std::size_t i = 0; i < common; ++i)
      add_differences(expected[i], calculated[i], path + "[" + std::to_string(i) + "]", out);
    for (std::size_t i = common; i < expected.size(); ++i)
      out.push_back({path + "[" + std::to_string(i) + "]", expected[i], std::nullopt});
    for (std::size_t i = common; i < calculated.size(); ++i)
      out.push_back({path + "[" + std::to_string(i) + "]", std::nullopt, calculated[i]});
    return;
  }
  // nlohmann compares integer and real numbers by value, and values of other types never equal.
  if (expected != calculated) out.push_back({path, expected, calculated});
}

std::string shown(const std::optional<Json>& value) { return value ? dump_json(*value, -1) : "nothing"; }

}  // namespace

CaseDocument read_case_document(const json& j) {
  // The copy keeps the caller's JSON whole, as the other overload moves parts out of its argument.
  json copy = j;
  return read_case_document(std::move(copy));
}

CaseDocument read_case_document(json&& j) {
  // JSON that is no object, or has no "case" key, is passed on whole as a bare case, its form not
  // checked here.
  if (!j.is_object() || !j.contains("case")) return {std::move(j), {}, std::nullopt};
  CaseDocument document{std::move(j.at("case")), {}, std::nullopt};
  for (auto& [key, value] : j.items()) {
    // Moving the case out emptied its value but left its key in the object, so the loop still
    // meets it.
    if (key == "case") continue;
    if (key == "description") {
      if (!value.is_string()) throw CaseError(key, "expected a text, got " + std::string(value.type_name()));
      document.description = value.get<std::string>();
    } else if (key == "expected") {
      if (!value.is_object()) throw CaseError(key, "expected an outcome object, got " + std::string(value.type_name()));
      document.expected = std::move(value);
    } else {
      throw CaseError(key, "no such key in a golden file (description, case, expected)");
    }
  }
  return document;
}

std::vector<OutcomeDifference> outcome_differences(const Json& expected, const Json& calculated) {
  std::vector<OutcomeDifference> out;
  add_differences(expected, calculated, "", out);
  return out;
}

std::string difference_line(const OutcomeDifference& d) {
  // The path is empty when the two top values themselves differ, say an object against an array.
  return (d.path.empty() ? std::string("the outcome") : d.path) + ": expected " + shown(d.expected) + ", calculated " +
         shown(d.calculated);
}

}  // namespace cuopr::refhost
