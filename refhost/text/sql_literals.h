// Lifting the string literals out of a statement text, so that statements that differ only in
// their literals share one prepared statement with the literals bound as parameters. A text
// this cannot take apart with certainty (other quotes, comments, parameters of its own, blob
// literals) is not normalised, and the caller prepares it as it stands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cuopr::refhost {

struct LiftedStatement {
  std::string text;                   // each string literal replaced by ?
  std::vector<std::string> literals;  // their values, in order, quotes undoubled
};

std::optional<LiftedStatement> lift_string_literals(std::string_view statement);

// The same, into existing storage, so that a cache lookup allocates nothing once warm.
bool lift_string_literals(std::string_view statement, LiftedStatement& out);

}  // namespace cuopr::refhost
