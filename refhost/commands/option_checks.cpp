/*
 * Builds the CLI11 validator that takes a count only when it is all decimal digits, fits 64 bits
 * and lies within both bounds, which are themselves allowed.
 */
#include "refhost/commands/option_checks.h"

#include <charconv>

namespace cuopr::refhost {

CLI::Validator decimal_in(std::uint64_t least, std::uint64_t most) {
  const std::string range = std::to_string(least) + " to " + std::to_string(most);
  return CLI::Validator(
      [least, most, range](std::string& text) {
        std::uint64_t value = 0;
        const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (!digits || ec != std::errc{} || end != text.data() + text.size() || value < least || value > most)
          return "expected a whole number from " + range + " in decimal digits, got " + quoted_text(text);
        // To CLI11 an empty text means accepted; any other is the error message.
        return std::string();
      },
      "DECIMAL " + range);
}

}  // namespace cuopr::refhost
