// cuopr-host close and reopen: the options of a period's close and of its reopen.
#include <chrono>
#include <cstdint>
#include <memory>

#include "refhost/commands/commands.h"
#include "refhost/commands/period_close.h"
#include "refhost/commands/run_options.h"

namespace cuopr::refhost {

// Wires five subcommands into the command line: close, open, revert, runs and reopen. Each gets
// its own options object on the heap, which the parser fills and the subcommand's callback then
// passes to the function that does the work, storing the returned exit status in `status`. The
// callbacks run during parsing, after this function has returned, so they hold the options by
// shared pointer, while `status` is captured by reference and must outlive the parse.
void add_period_close_commands(CLI::App& app, int& status) {
  auto o = std::make_shared<CloseOptions>();
  CLI::App* close = app.add_subcommand(
      "close",
      "Close a committed period: move F_Ult_Int on, take the posted capital and the counted movements off "
      "the balances, clear the movements' marks, and keep every value changed for a reopen");
  add_run_options(*close, {o->location, o->period, o->jobs, o->on_sql_error, o->module_path, o->lock_wait},
                  {.period = "The committed payroll period to close (CPR.PERIODO)",
                   .jobs = "Worker processes of the check that the committed rows are today's"});
  close->add_flag("--dry-run", o->dry_run, "Print what the close would change, and change nothing");
  // The flags say what to leave out while CloseSteps says what to do, so they are parsed into
  // separate booleans and inverted in the callback, once their values are known. With `--no-dates`
  // alone, move_dates is false and the other two steps stay true.
  auto keep_dates = std::make_shared<bool>(false);
  auto keep_capital = std::make_shared<bool>(false);
  auto keep_movements = std::make_shared<bool>(false);
  close->add_flag("--no-dates", *keep_dates, "Leave MSP.F_Ult_Int as it is");
  close->add_flag("--no-capital", *keep_capital, "Leave the posted capital on the balances");
  close->add_flag("--no-movements", *keep_movements, "Leave the counted LIB movements and their marks as they are");
  close->callback([o, keep_dates, keep_capital, keep_movements, &status] {
    o->steps = {.move_dates = !*keep_dates, .take_capital = !*keep_capital, .apply_movements = !*keep_movements};
    status = close_period(*o);
  });

  auto n = std::make_shared<OpenOptions>();
  CLI::App* open = app.add_subcommand(
      "open", "Open a payroll period: add it to CPR after the one it follows (--after), or with its dates and type");
  open->add_option("--db", n->location, "The host's database: an SQLite file, or a postgresql:// URI")->required();
  open->add_option("--period", n->period, "The new period (CPR.PERIODO)")->required();
  CLI::Option* after = open->add_option(
      "--after", n->after,
      "The period that it follows: the next calendar month when that one spans a month, else as many days; its type");
  CLI::Option* from = open->add_option("--from", n->first_day, "Its first day, YYYY-MM-DD");
  CLI::Option* to = open->add_option("--to", n->last_day, "Its last day, YYYY-MM-DD");
  CLI::Option* type = open->add_option("--type", n->payroll_type, "Its payroll type (TNM)");
  // Ties the three options into one group: `--from` needs both others and each of them needs
  // `--from`, so `--to` alone is refused. None of them can be combined with `--after`.
  from->excludes(after)->needs(to)->needs(type);
  to->excludes(after)->needs(from);
  type->excludes(after)->needs(from);
  // Refers to the field inside `*n`, which the callback below keeps alive until parsing. The
  // option counts seconds and the field milliseconds, so 30 is stored as 30000. The "10" is help
  // text only: the real default is the 10000 ms in OpenOptions, and the two must be changed
  // together.
  std::chrono::milliseconds& lock_wait = n->lock_wait;
  open->add_option_function<std::uint64_t>(
          "--lock-wait", [&lock_wait](const std::uint64_t& seconds) { lock_wait = std::chrono::seconds(seconds); },
          "Seconds to wait for a lock that another connection holds on the database, at most")
      ->check(CLI::Range(std::uint64_t{0}, std::uint64_t{86400}))
      ->default_str("10");
  open->callback([n, open, &status] {
    // The needs and excludes rules still let through a command line with neither form, so that
    // case is caught here. Testing `--from` is enough, since `--to` and `--type` cannot come
    // without it. The status is set before the throw because open_period is then never reached.
    if (open->count("--after") == 0 && open->count("--from") == 0) {
      status = 2;
      throw CLI::RequiredError("--after or --from/--to/--type");
    }
    status = open_period(*n);
  });

  auto v = std::make_shared<CloseOptions>();
  CLI::App* revert =
      app.add_subcommand("revert", "Put back the rows that the period's last commit replaced (not on a closed period)");
  add_run_options(*revert, {v->location, v->period, v->jobs, v->on_sql_error, v->module_path, v->lock_wait},
                  {.period = "The committed payroll period (CPR.PERIODO)", .jobs = "Not used by a revert"});
  revert->callback([v, &status] { status = revert_run(*v); });

  auto l = std::make_shared<RunsOptions>();
  // Parsed into a plain string and copied only when the option was given, so that an absent
  // `--period` leaves the optional empty, which asks for all periods.
  auto listed = std::make_shared<std::string>();
  CLI::App* runs = app.add_subcommand("runs", "List the committed runs and the closes, of one period or of all");
  runs->add_option("--db", l->location, "The host's database: an SQLite file, or a postgresql:// URI")->required();
  runs->add_option("--period", *listed, "Only this period (CPR.PERIODO)");
  runs->callback([l, listed, runs, &status] {
    if (runs->count("--period") > 0) l->period = *listed;
    status = list_runs(*l);
  });

  auto r = std::make_shared<CloseOptions>();
  CLI::App* reopen =
      app.add_subcommand("reopen", "Reopen a closed period: put back every value that its close changed");
  add_run_options(*reopen, {r->location, r->period, r->jobs, r->on_sql_error, r->module_path, r->lock_wait},
                  {.period = "The closed payroll period (CPR.PERIODO)", .jobs = "Not used by a reopen"});
  // Only the dry run is offered here; the steps keep the defaults of CloseOptions.
  reopen->add_flag("--dry-run", r->dry_run, "Check that the close can be undone, and change nothing");
  reopen->callback([r, &status] { status = reopen_period(*r); });
}

}  // namespace cuopr::refhost
