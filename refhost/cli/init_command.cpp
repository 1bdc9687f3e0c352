// cuopr-host init: creates an empty database of the host's schema, for an integrator to load
// real data into (docs/schema.md says what each column fills): a new SQLite file, or the
// schema's tables in a PostgreSQL database. A file or database that holds anything else of
// the schema's names is never touched.
#include <sys/stat.h>

#include <iostream>
#include <memory>

#include "refhost/cli/commands.h"
#include "refhost/store/money_settings.h"
#include "refhost/store/postgres/pg_init.h"
#include "refhost/store/sqlite/database.h"
#include "refhost/store/sqlite/schema_check.h"
#include "refhost/store/store.h"

namespace cuopr::refhost {
namespace {

// The rows of HOST_SETTINGS that init writes: the settings given, no other (a table without a
// setting takes its default, and stays empty for a payroll to be loaded into it).
std::vector<std::pair<std::string, std::string>> settings_rows(const MoneySettings& money, bool decimals_given) {
  std::vector<std::pair<std::string, std::string>> rows;
  if (decimals_given) rows.emplace_back(std::string(kDecimalsSetting), decimals_text(money.decimals));
  if (money.deduction_share)
    rows.emplace_back(std::string(kDeductionShareSetting), deduction_share_text(*money.deduction_share));
  return rows;
}

int init_server_database(const std::string& uri, const MoneySettings& money, bool decimals_given) {
  try {
    const PgInit done = pg_init_schema(uri, settings_rows(money, decimals_given));
    for (const auto& note : done.notes) std::cerr << "cuopr-host init: note: " << note << '\n';
    if (done.outcome == PgInit::Outcome::refused) {
      std::cerr << "cuopr-host init: " << done.message << '\n';
      return kExitUsage;
    }
    std::cout << done.message << '\n';
    return kExitOk;
  } catch (const std::exception& e) {
    std::cerr << "cuopr-host init: " << e.what() << '\n';
    return kExitFailed;
  }
}

int init_database(const std::string& path, const MoneySettings& money, bool decimals_given) {
  if (is_server_uri(path)) return init_server_database(path, money, decimals_given);
  struct stat info {};
  const bool exists = stat(path.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    std::cerr << "cuopr-host init: " << path << " is not a regular file; it is left as it is\n";
    return kExitUsage;
  }
  if (exists && info.st_size > 0) {
    // Looked at read-only first: a file that is not ours must stay exactly as it is.
    std::vector<SchemaGap> missing;
    bool empty_database = false;
    try {
      Database db(path, false, true);
      empty_database = has_no_schema_objects(db);
      missing = schema_gaps(db);
    } catch (const std::exception& e) {
      std::cerr << "cuopr-host init: " << path << " is not empty and cannot be read as a database (" << e.what()
                << "); it is left as it is\n";
      return kExitUsage;
    }
    if (missing.empty()) {
      std::cout << path << " already holds the host's schema; nothing changed\n";
      return kExitOk;
    }
    if (!empty_database) {
      std::cerr << "cuopr-host init: " << path << " is not empty and is not a database of the host's schema ("
                << missing.front().text() << (missing.size() > 1 ? "; and more" : "") << "); it is left as it is\n";
      return kExitUsage;
    }
  }
  try {
    Database db(path, true);
    db.exec("BEGIN");
    create_schema(db);
    Statement add(db.handle(), "INSERT INTO HOST_SETTINGS (NOMBRE, VALOR) VALUES (?1, ?2)");
    for (const auto& [name, value] : settings_rows(money, decimals_given)) {
      add.reset();
      add.bind(1, std::string_view(name)).bind(2, std::string_view(value));
      add.step();
    }
    db.exec("COMMIT");
  } catch (const std::exception& e) {
    std::cerr << "cuopr-host init: " << e.what() << '\n';
    return kExitFailed;
  }
  std::cout << "created the host's schema in " << path << '\n';
  return kExitOk;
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
    if (share_option->count() > 0) {
      if (!(*share > 0.0)) {
        std::cerr << "cuopr-host init: --deduction-share " << *share << " is no share above 0; nothing was created\n";
        status = kExitUsage;
        return;
      }
      money->deduction_share = *share;
    }
    status = init_database(*path, *money, decimals_option->count() > 0);
  });
}

}  // namespace cuopr::refhost
