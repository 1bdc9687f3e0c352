// The JSON forms that the host's outputs share: amounts, which JSON has no number for when
// they are no finite number, and the text of a document.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace cuopr::refhost {

// The amount as a number, or "nan", "inf", "-inf".
nlohmann::ordered_json amount_json(double amount);

// The text's bytes as they are, or U+FFFD for what is no UTF-8, as JSON output must be.
std::string dump_json(const nlohmann::ordered_json& json, int indent);

}  // namespace cuopr::refhost
