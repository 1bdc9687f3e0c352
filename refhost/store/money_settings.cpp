/*
 * Takes the money settings from the names and texts of their rows, one row for each call, and
 * spells them as text again.
 */
#include "refhost/store/money_settings.h"

#include <charconv>
#include <cmath>

#include "refhost/text/number_text.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {

// Each value is parsed into a local first, so a refused one leaves the settings as they were. An
// unknown name returns nothing, just as an accepted value does.
std::optional<std::string> take_money_setting(MoneySettings& settings, std::string_view name, std::string_view value) {
  if (name == kDecimalsSetting) {
    int decimals = -1;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), decimals);
    // The whole text must be used up: "2.0" stops at the point and is refused.
    if (ec != std::errc{} || end != value.data() + value.size() || decimals < kFewestDecimals ||
        decimals > kMostDecimals)
      return std::string(kDecimalsSetting) + " " + sql_text_shown(value) + " is no whole number from " +
             std::to_string(kFewestDecimals) + " to " + std::to_string(kMostDecimals);
    settings.decimals = decimals;
    return std::nullopt;
  }
  if (name == kDeductionShareSetting) {
    double share = 0.0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), share);
    // Written as a negated range so that NaN, which from_chars reads from "nan", is refused too.
    if (ec != std::errc{} || end != value.data() + value.size() || !(share > 0.0 && share <= 1.0))
      return std::string(kDeductionShareSetting) + " " + sql_text_shown(value) +
             " is no fraction above 0 and at most 1 (0.5 is half the salary base)";
    settings.deduction_share = share;
  }
  return std::nullopt;
}

std::string decimals_text(int decimals) { return std::to_string(decimals); }

std::string deduction_share_text(double share) { return number_text(share, kRowSpelling); }

}  // namespace cuopr::refhost
