// cuopr-host demo: writes a demo payroll (a fixed seed, so always the same) into a new
// database file, or into a PostgreSQL database that holds no payroll yet, ready for
// cuopr-host liquidate --period 2024-01.
#include <iostream>
#include <memory>

#include "refhost/commands/commands.h"
#include "refhost/commands/exit_status_of.h"
#include "refhost/commands/option_checks.h"
#include "refhost/demo/demo_payroll.h"
#include "refhost/store/store.h"
#include "refhost/store/store_load.h"
#include "refhost/terminal/voice.h"

namespace cuopr::refhost {
namespace {

struct DemoOptions {
  std::string path;
  std::size_t employees = 1000;
};

int write_demo(const DemoOptions& o) {
  speak_for("cuopr-host demo");
  const std::string shown = shown_location(o.path);
  try {
    const std::unique_ptr<StoreLoad> load = begin_load(o.path, LoadTarget::new_payroll);
    const DemoFigures figures = write_demo_payroll(*load, o.employees);
    load->commit();
    std::cout << "demo payroll in " << shown << ": " << figures.employees << " employees (" << figures.salary_records
              << " with a salary record), " << figures.loans << " loans (" << figures.traced_loans << " traced), "
              << figures.movements << " movements; period " << kDemoPeriod << " (2024-01-01 to 2024-01-31)\n";
    return kExitOk;
  } catch (...) {
    // A refused load says already that nothing was loaded.
    const std::exception_ptr failure = std::current_exception();
    say(message_of(failure) + (is_failure<LoadRefused>(failure) ? "" : "; nothing was written"));
    return exit_status_of(failure);
  }
}

}  // namespace

void add_demo_command(CLI::App& app, int& status) {
  auto o = std::make_shared<DemoOptions>();
  CLI::App* cmd = app.add_subcommand("demo", "Write a demo payroll (period 2024-01) into a new database");
  cmd->add_option("--db", o->path, "The database file to create, or a postgresql:// URI")->required();
  cmd->add_option("--employees", o->employees, "How many employees")
      ->check(decimal_in(1, 10000000))
      ->default_str("1000");
  cmd->callback([o, &status] { status = write_demo(*o); });
}

}  // namespace cuopr::refhost
