// A password in a URI shows in no message of any command, whatever is wrong with the URI:
// malformed URIs that libpq's parser quoted whole, and one that is well formed but reaches no
// server. No server is needed: each fails before or at its connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_command.h"

namespace cuopr::refhost::testing {
namespace {

// Each password holds "Hid" and "den9" around what makes it malformed.
const std::vector<std::string> kUris = {
    "postgresql://u:Hid_den9@[::1:5432/pay",
    "postgresql://u:Hid%zzden9@127.0.0.1:1/pay",
    "postgresql://u:Hid%00den9@127.0.0.1:1/pay",
    "postgresql://u:Hid%den9@127.0.0.1:1/pay",
    "postgresql://u:Hid/den9@127.0.0.1:1/pay",
    "postgresql://u:Hid@den9@127.0.0.1:1/pay",
    "postgresql://u:Hid_den9@127.0.0.1:x1/pay",
    "postgresql://127.0.0.1:1/pay?password=Hid%zzden9",
    "postgresql://127.0.0.1:1/pay?password=Hid_den9&sslmode",
    "postgres://u:Hid_den9@[::1]x:1/pay",
    "postgresql://u:Hid_den9@127.0.0.1:1/pay",  // well formed; no server there
};

TEST(UriPassword, ShowsInNoMessageOfAnyCommand) {
  const ScratchFolder f;
  write_file(f.path("hsl.csv"), "EMPLEADO,Base\nE1,1\n");
  for (const auto& uri : kUris) {
    const std::vector<std::vector<std::string>> commands = {
        {"liquidate", "--db", uri, "--period", "2024-01"},
        {"liquidate", "--db", uri, "--period", "2024-01", "--commit", "--jobs", "2"},
        {"explain", "--db", uri, "--period", "2024-01", "--employee", "E1"},
        {"report", "--db", uri, "--period", "2024-01", "--out", f.path("report.html")},
        {"init", "--db", uri},
        {"demo", "--db", uri, "--employees", "2"},
        {"copy", "--from", uri, "--to", f.path("copy.db")},
        {"copy", "--from", base_payroll_database(), "--to", uri},
        {"import", "--db", uri, "--table", "HSL", f.path("hsl.csv")},
    };
    for (const auto& args : commands) {
      const CommandResult r = run_host(args);
      EXPECT_NE(r.status, 0) << uri << " " << args[0];
      for (const char* piece : {"Hid", "den9"}) {
        EXPECT_EQ(r.err.find(piece), std::string::npos) << args[0] << " " << uri << ":\n" << r.err;
        EXPECT_EQ(r.out.find(piece), std::string::npos) << args[0] << " " << uri << ":\n" << r.out;
      }
      EXPECT_NE(r.err.find("cannot connect"), std::string::npos) << args[0] << " " << uri << ":\n" << r.err;
    }
  }
}

}  // namespace
}  // namespace cuopr::refhost::testing
