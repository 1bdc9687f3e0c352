// cuopr-host init: creates an empty database of the host's schema, for an integrator to load
// real data into (docs/schema.md says what each column fills): a new SQLite file, or the
// schema's tables in a PostgreSQL database. A file or database that holds anything else of
// the schema's names is never touched.
#include <iostream>
#include <memory>

#include "refhost/commands/commands.h"
#include "refhost/commands/exit_status_of.h"
#include "refhost/store/money_settings.h"
#include "refhost/store/store_init.h"
#include "refhost/terminal/voice.h"
#include "refhost/text/number_text.h"

namespace cuopr::refhost {
namespace {

// The rows of HOST_SETTINGS that init writes: the settings given, no other (a table without a
// setting takes its default, and stays empty for a payroll to be loaded into it).
SettingsRows settings_rows(const MoneySettings& money, bool decimals_given) {
  SettingsRows rows;
  if (decimals_given) rows.emplace_back(std::string(kDecimalsSetting), decimals_text(money.decimals));
  if (money.deduction_share)
    rows.emplace_back(std::string(kDeductionShareSetting), deduction_share_text(*money.deduction_share));
  return rows;
}

int init_database(const std::string& location, const SettingsRows& settings) {
  try {
    const StoreInit done = init_store(location, settings);
    for (const auto& note : done.notes) say("note: " + note);
    if (done.refused) {
      say(done.message);
      return kExitUsage;
    }
    std::cout << done.message << '\n';
    return kExitOk;
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    say(message_of(failure));
    return exit_status_of(failure);
  }
}

}  // namespace

void add_init_command(CLI::App& app, int& status) {
  auto path = std::make_shared<std::string>();
  auto money = std::make_shared<MoneySettings>();
  auto share = std::make_shared<double>(0.0);
  CLI::App* cmd = app.add_subcommand("init", "Create an empty database of the host's schema");
  cmd->add_option("--db", *path, "The database file to create, or a postgresql:// URI")->required();
  CLI::Option* decimals_option =
      cmd->add_option("--decimals", money->decimals,
                      "The decimals of the currency's minor unit, in which each row is paid (default 2)")
          ->check(CLI::Range(kFewestDecimals, kMostDecimals));
  CLI::Option* share_option =
      cmd->add_option("--deduction-share", *share,
                      "Point out loans whose deductions together are above this share of the salary base (0.5: "
                      "half; default: off)")
          ->check(CLI::Range(0.0, 1.0));
  cmd->callback([path, money, share, share_option, decimals_option, &status] {
    speak_for("cuopr-host init");
    if (share_option->count() > 0) {
      if (!(*share > 0.0)) {
        say("--deduction-share " + number_text(*share, kMessageSpelling) + " is no share above 0; nothing was created");
        status = kExitUsage;
        return;
      }
      money->deduction_share = *share;
    }
    status = init_database(*path, settings_rows(*money, decimals_option->count() > 0));
  });
}

}  // namespace cuopr::refhost
