// cuopr-host demo: writes a demo payroll (a fixed seed, so always the same) into a new
// database, ready for cuopr-host liquidate --period 2024-01.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "refhost/cli/commands.h"
#include "refhost/cli/option_checks.h"
#include "refhost/demo/demo_payroll.h"
#include "refhost/files/temporary_file.h"
#include "refhost/store/sqlite/database.h"

namespace cuopr::refhost {
namespace {

struct DemoOptions {
  std::string path;
  std::size_t employees = 1000;
};

// Checks the target, builds the database under the temporary name, then renames it. Failures after
// the temporary file is created end in the handler that removes it.
int write_demo(const DemoOptions& o) {
  struct stat info {};
  // Anything stat finds at the path, a folder included, is refused. The check matters because
  // rename would replace an existing file without asking.
  if (stat(o.path.c_str(), &info) == 0) {
    std::cerr << "cuopr-host demo: " << o.path << " is there already; remove it or name another file\n";
    return kExitUsage;
  }
  // Built under a temporary name and renamed: a demo cut short leaves no half database.
  const TemporaryFile file = create_temporary_beside(o.path);
  if (file.fd < 0) {
    std::cerr << "cuopr-host demo: cannot create a file next to " << o.path << '\n';
    return kExitFailed;
  }
  // The descriptor is not used for writing: the database is opened by name below.
  close(file.fd);
  const std::string& temporary = file.name;
  try {
    // Declared outside the block so that the figures outlive the database object, whose scope ends
    // before the rename.
    DemoFigures figures;
    {
      Database db(temporary, true);
      create_schema(db);
      figures = write_demo_payroll(db, o.employees);
    }
    // A failed rename is thrown so that it shares the clean-up below.
    if (std::rename(temporary.c_str(), o.path.c_str()) != 0) throw std::runtime_error("cannot rename into " + o.path);
    std::cout << "demo payroll in " << o.path << ": " << figures.employees << " employees (" << figures.salary_records
              << " with a salary record), " << figures.loans << " loans (" << figures.traced_loans << " traced), "
              << figures.movements << " movements; period " << kDemoPeriod << " (2024-01-01 to 2024-01-31)\n";
    return kExitOk;
  } catch (const std::exception& e) {
    unlink(temporary.c_str());
    std::cerr << "cuopr-host demo: " << e.what() << '\n';
    return kExitFailed;
  }
}

}  // namespace

void add_demo_command(CLI::App& app, int& status) {
  auto o = std::make_shared<DemoOptions>();
  CLI::App* cmd = app.add_subcommand("demo", "Write a demo payroll (period 2024-01) into a new database");
  cmd->add_option("--db", o->path, "The database file to create")->required();
  // The count used when the option is absent is the member's initial 1000; default_str only sets
  // the text shown in the help, so the two must be changed together.
  cmd->add_option("--employees", o->employees, "How many employees")
      ->check(decimal_in(1, 10000000))
      ->default_str("1000");
  cmd->callback([o, &status] { status = write_demo(*o); });
}

}  // namespace cuopr::refhost
