#include "refhost/text/json_text.h"

#include <cmath>

namespace cuopr::refhost {

nlohmann::ordered_json amount_json(double amount) {
  if (std::isnan(amount)) return "nan";
  if (std::isinf(amount)) return amount > 0 ? "inf" : "-inf";
  return amount;
}

std::string dump_json(const nlohmann::ordered_json& j, int indent) {
  return j.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace cuopr::refhost
