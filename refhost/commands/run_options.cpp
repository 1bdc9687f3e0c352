/*
 * Declares on a command the options shared by the commands that run a period's loans, each writing
 * what it parses straight into the caller's fields. The defaults given here are only texts for the
 * help, so they must stay equal to the values the caller's fields start with.
 */
#include "refhost/commands/run_options.h"

#include <cstdint>

#include "refhost/commands/option_checks.h"

namespace cuopr::refhost {

void add_run_options(CLI::App& cmd, const RunOptionFields& f, const RunOptionHelp& help) {
  cmd.add_option("--db", f.db, "The host's database: an SQLite file, or a postgresql:// URI")->required();
  cmd.add_option("--period", f.period, help.period)->required();
  cmd.add_option("--jobs", f.jobs, help.jobs)->check(decimal_in(1, 256))->default_str("1");
  add_choice(&cmd, "--on-sql-error", f.on_sql_error, {{"end", SqlErrorAnswer::end}, {"go-on", SqlErrorAnswer::go_on}},
             "The answer at a stop prompt when there is no terminal to ask: end or go-on")
      ->default_str("end");
  cmd.add_option("--module", f.module, "The module's shared library (default: beside libcuoprhost.so)");
  // f may be gone when parsing calls the lambda, so it captures the caller's field, which must
  // outlive the parse.
  std::chrono::milliseconds& lock_wait = f.lock_wait;
  cmd.add_option_function<std::uint64_t>(
         "--lock-wait", [&lock_wait](const std::uint64_t& seconds) { lock_wait = std::chrono::seconds(seconds); },
         "Seconds to wait for a lock that another connection holds on the database, at most")
      ->check(decimal_in(0, 86400))
      ->default_str("10");
}

}  // namespace cuopr::refhost
