// The host's settings of money, in its table HOST_SETTINGS (NOMBRE, VALOR): the decimals of the
// currency's minor unit ("Decimals", 2 when not set) and the share of the salary base above
// which a loan's deductions need a look ("Deduction_Share", a fraction such as 0.5; off when not
// set). A database of an earlier host has no such table and takes the defaults.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "refhost/text/minor_units.h"

namespace cuopr::refhost {

inline constexpr std::string_view kDecimalsSetting = "Decimals";
inline constexpr std::string_view kDeductionShareSetting = "Deduction_Share";

struct MoneySettings {
  int decimals = kDefaultDecimals;
  std::optional<double> deduction_share;  // none: off
};

// Takes one row of HOST_SETTINGS into the settings; the problem with its value when it has one
// ("Decimals '7' is no whole number from 0 to 4"). Other names are left to later hosts.
std::optional<std::string> take_money_setting(MoneySettings& settings, std::string_view name, std::string_view value);

// The texts that HOST_SETTINGS keeps of the settings.
std::string decimals_text(int decimals);
std::string deduction_share_text(double share);

}  // namespace cuopr::refhost
