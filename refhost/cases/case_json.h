// The JSON text of a case file or of one line of cases, read as JSON and nothing more: no
// deeper than a case can be, each key at most once in an object, and nothing after the value
// but blanks (no NUL, where the parser would stop reading). A text that fails is a CaseError,
// and no value is made of it; the check runs without recursion, so that no nesting can
// exhaust the stack.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cuopr::refhost {

// Far deeper than any case or golden file (an array of golden files is 6 levels deep).
inline constexpr std::size_t kMostCaseDepth = 64;

// Throws CaseError: "not JSON: ...", "nested more than 64 levels deep: ...",
// "the key \"MSP\" twice in one object (at MSP)", "a NUL byte at byte 12 ...".
nlohmann::json case_json(std::string_view text);

}  // namespace cuopr::refhost
