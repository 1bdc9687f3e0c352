// The JSON forms that the host's outputs share: amounts, which JSON has no number for when
// they are no finite number; texts, whose bytes need not be UTF-8 (the host's code page), which
// a JSON string cannot hold; and the text of a document.
//
// Texts, in every JSON that the host writes: a text that is UTF-8 is a JSON string as it
// stands; a text that is not is the object {"hex": "c9..."}, its bytes in lower-case hex, two
// digits a byte. The two forms never meet, so two different texts never print alike, and the
// case reader takes both wherever it takes a text.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace cuopr::refhost {

// The amount as a number, or "nan", "inf", "-inf".
nlohmann::ordered_json amount_json(double amount);

// The document, with each string that is no UTF-8 written as {"hex": "..."}.
std::string dump_json(const nlohmann::ordered_json& json, int indent);

// A text as dump_json writes it, read back: a string, or {"hex": "..."} (digits of either
// case); nothing when the value is neither.
std::optional<std::string> text_of_json(const nlohmann::json& json);

}  // namespace cuopr::refhost
