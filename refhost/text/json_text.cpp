#include "refhost/text/json_text.h"

#include "refhost/text/number_text.h"

#include <cmath>
#include <cstdint>

#include "refhost/text/hex_text.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

using nlohmann::ordered_json;

ordered_json with_byte_texts(const ordered_json& j) {
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (is_utf8(s)) return j;
    return {{"hex", hex_text(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), HexDigits::lower)}};
  }
  if (j.is_array()) {
    ordered_json out = ordered_json::array();
    for (const auto& item : j) out.push_back(with_byte_texts(item));
    return out;
  }
  if (j.is_object()) {
    ordered_json out = ordered_json::object();
    for (const auto& [key, value] : j.items()) out[key] = with_byte_texts(value);
    return out;
  }
  return j;
}

}  // namespace

ordered_json amount_json(double amount) {
  if (!std::isfinite(amount)) return number_text(amount, kRowSpelling);
  return amount;
}

std::string dump_json(const ordered_json& j, int indent) {
  // Nearly every document is all UTF-8: it is written at once, and only one that is not is
  // rebuilt with its byte texts. A key that is no UTF-8 (the host writes none) still throws.
  try {
    return j.dump(indent, ' ', false, ordered_json::error_handler_t::strict);
  } catch (const ordered_json::type_error&) {
    return with_byte_texts(j).dump(indent, ' ', false, ordered_json::error_handler_t::strict);
  }
}

std::optional<std::string> text_of_json(const nlohmann::json& j) {
  if (j.is_string()) return j.get<std::string>();
  if (!j.is_object() || j.size() != 1 || !j.contains("hex") || !j["hex"].is_string()) return std::nullopt;
  return bytes_of_hex(j["hex"].get_ref<const std::string&>());
}

}  // namespace cuopr::refhost
