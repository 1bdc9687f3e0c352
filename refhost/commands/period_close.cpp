/*
 * Closes a payroll period, undoes a close, opens a new period, reverts a committed run and lists
 * runs and closes. A close liquidates the period again in workers and compares the rows with the
 * committed ones; only if they agree does it plan the changes from the store's ledger, apply them
 * and commit. The functions at the end wrap each command so that an exception becomes a message
 * and an exit status, and in the commands that write, a caught signal ends the program by that
 * signal.
 */
#include "refhost/commands/period_close.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "refhost/commands/exit_status.h"
#include "refhost/commands/exit_status_of.h"
#include "refhost/run/checked_payroll.h"
#include "refhost/run/loan_runs.h"
#include "refhost/run/run_module.h"
#include "refhost/run/run_store.h"
#include "refhost/session/date_text.h"
#include "refhost/store/store.h"
#include "refhost/store/utc_time.h"
#include "refhost/terminal/interrupt.h"
#include "refhost/terminal/status_line.h"
#include "refhost/terminal/voice.h"
#include "refhost/text/minor_units.h"
#include "refhost/text/number_literal.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// The loans' results in loan order, as they come.
class Results : public RunObserver {
public:
  // The vector gets its full size at once, so a result can be stored at its loan's index whatever
  // order the workers finish in. The payroll, status line and prompt are held by reference and
  // must outlive this object.
  Results(const Payroll& payroll, StatusLine& status, StopPrompt& prompt)
      : payroll_(payroll), status_(status), prompt_(prompt), results_(payroll.loans.size()) {}
  void loan_done(std::size_t loan, LoanResult result) override {
    results_.at(loan) = std::move(result);
    ++done_;
  }
  // The answer comes from the prompt; this adds the loan's name, which the caller knows only as an
  // index.
  bool stop_prompt(std::size_t loan, std::string_view message) override {
    return prompt_.ends(loan_name(payroll_.loans[loan]), message);
  }
  void tick() override { status_.progress(done_); }
  const std::vector<LoanResult>& all() const { return results_; }

private:
  const Payroll& payroll_;
  StatusLine& status_;
  StopPrompt& prompt_;
  std::vector<LoanResult> results_;
  std::size_t done_ = 0;
};

// "user@host": who closes or reopens, as the operating system knows them.
std::string operating_user() {
  // The effective user is the one recorded. getpwuid gives null for a user without a password
  // entry, as can happen in a container; the number then stands in, for example "uid 1000".
  std::string user;
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) user = pw->pw_name;
  if (user.empty()) user = "uid " + std::to_string(geteuid());
  // One byte less than the buffer is offered, and the buffer starts zeroed, so the text is
  // terminated even if gethostname cuts a long name without ending it.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "unknown host");
  return user + "@" + host;
}

// A row as a loan's rows are compared: its concept and its amount's bits.
using RowKey = std::pair<std::string, std::uint64_t>;

// Comparing bits allows no tolerance: 0.1 + 0.2 and 0.3 differ, and so do 0.0 and -0.0, while a
// NaN equals itself when its bits are the same. memcpy is the defined way to read a double's bytes
// as an integer.
std::uint64_t bits_of(double amount) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &amount, sizeof bits);
  return bits;
}

// The loans whose committed rows are not those that today's data gives.
std::vector<std::string> loans_that_differ(Store& store, const Payroll& payroll, const std::vector<LoanResult>& today) {
  // Groups the committed rows by employee and loan, keeping the order in which the store gives
  // them. That order matters: the vectors are compared element by element, so the same rows in
  // another order count as a difference.
  std::map<std::pair<std::string, std::string>, std::vector<RowKey>> committed;
  const std::unique_ptr<StoredRows> rows = store.read_stored_rows(payroll.period.id);
  StoredRow row;
  while (rows->next(row)) committed[{row.employee, row.loan}].push_back({row.concept_code, bits_of(row.amount)});
  std::vector<std::string> differ;
  for (std::size_t i = 0; i < payroll.loans.size(); ++i) {
    const Loan& loan = payroll.loans[i];
    std::vector<RowKey> now;
    for (const QueueRow& r : today[i].rows) now.push_back({r.concept_code, bits_of(r.amount)});
    const auto found = committed.find({loan.employee, loan.number});
    const std::vector<RowKey> none;
    // A loan without committed rows is compared as an empty list. If today's run gives no rows
    // either, the two agree; if it gives one, the loan is named.
    if ((found == committed.end() ? none : found->second) != now) differ.push_back(loan_name(loan));
    // Each loan found is taken out of the map, so what remains after the loop are committed rows
    // whose loan is not in the payroll.
    if (found != committed.end()) committed.erase(found);
  }
  for (const auto& [key, kept] : committed)
    differ.push_back("EMPLEADO " + sql_quoted(key.first) + ", N_PRESTAMO " + sql_quoted(key.second) +
                     " (committed rows, no loan in MSP)");
  return differ;
}

// Text is quoted and an amount is written as a number literal, so the text '5' and the number 5
// can be told apart in the list of changes.
std::string value_text(const ColumnValue& v) {
  if (const auto* text = std::get_if<std::string>(&v)) return sql_quoted(*text);
  if (const auto* amount = std::get_if<double>(&v)) return number_literal(*amount);
  return "NULL";
}

// Employee and loan do not single out a row in every table, so a balance is also named by its
// concept, and a movement by its date, amount and credit. A movement's date may be missing and is
// then shown as NULL.
std::string change_text(const ValueChange& c) {
  std::string where =
      c.table + "." + c.column + " of EMPLEADO " + sql_quoted(c.employee) + ", N_PRESTAMO " + sql_quoted(c.number);
  if (c.table == "BALANCES") where += ", CONCEPTO " + sql_quoted(c.concept_code);
  if (c.table == "LIB")
    where += ", FECHA " + (c.movement.date ? sql_quoted(*c.movement.date) : std::string("NULL")) + ", Valor " +
             number_literal(c.movement.amount) + ", Abono " + number_literal(c.movement.credit);
  return where + ": " + value_text(c.before) + " -> " + value_text(c.after);
}

// What a command works on once opened. Reopening fills in the store alone; its module and payroll
// stay as constructed.
struct Opened {
  RunModule module;
  std::unique_ptr<Store> store;
  Payroll payroll;
};

// Returns nothing when the command may go on, and otherwise the exit status to end with. The
// module is loaded before the database is opened, so a bad module path ends the command without
// touching the data. Without with_module, neither the module nor the payroll is read.
std::optional<int> open_checked(const CloseOptions& o, bool with_module, Opened& r) {
  if (with_module) {
    try {
      r.module = load_run_module(o.module_path);
    } catch (const std::exception& e) {
      say(e.what());
      return kExitModule;
    }
  }
  if (!location_is_there(o.location)) {
    say("no database " + o.location);
    return kExitUsage;
  }
  // No employee or loan is set because a close covers the whole period: with a part of the loans,
  // loans_that_differ would report the committed rows of all the others as having no loan. Invalid
  // loans are not skipped, for the same reason.
  const RunSource source{.location = o.location,
                         .period = o.period,
                         .employee = std::nullopt,
                         .loan = std::nullopt,
                         .lock_wait = o.lock_wait,
                         .verify = false,
                         .commit = true,
                         .skip_invalid = false,
                         .jobs = o.jobs};
  try {
    r.store = open_run_store(source);
    if (!r.store) return kExitBadInput;
    if (!with_module) return std::nullopt;
    std::vector<Loan> left_out;
    if (!read_checked_payroll(source, *r.store, r.payroll, left_out)) return kExitBadInput;
    // The money settings are read apart from the loans and must be in the payroll before it is
    // handed to the workers.
    r.payroll.money = r.store->read_money_settings();
  } catch (const StoreUnopenable& e) {
    say(e.what());
    return kExitUsage;
  } catch (const StoreLocked&) {
    // Passed on to guarded, which adds the hint about --lock-wait to this one and turns
    // StoreGaveUp into an end by signal.
    throw;
  } catch (const StoreGaveUp&) {
    throw;
  }
  return std::nullopt;
}

// The order is the rule here: the records are looked up before the costly liquidation, the
// comparison comes before the close begins, and each refusal returns before anything is applied.
int close_run(const CloseOptions& o) {
  Opened r;
  if (const auto end = open_checked(o, true, r)) return *end;
  const std::vector<RunRecord> runs = r.store->read_run_records(o.period);
  // A close rests on a committed run: its rows are what today's results are compared with, and the
  // close record names a run.
  if (runs.empty()) {
    say("PERIODO " + sql_quoted(o.period) +
        " has no committed run: commit it (cuopr-host liquidate --commit) before closing it; nothing was changed");
    return kExitUsage;
  }
  if (const auto closed = r.store->close_in_force(o.period)) {
    say("PERIODO " + sql_quoted(o.period) + " is closed already (at " + closed->closed_at + " by " + closed->closed_by +
        "); nothing was changed");
    return kExitClosed;
  }

  StatusLine status(r.payroll.loans.size());
  StopPrompt prompt(o.on_sql_error, status);
  Results results(r.payroll, status, prompt);
  // A jobs value of 0 is raised to 1, so there is at least one worker.
  const RunEnd end =
      run_in_workers(r.payroll, r.module.entry, r.store->shared_address(), RunKeeps{}, std::max(1u, o.jobs), results);
  // The progress is cleared before any of the messages below is written.
  status.clear();
  if (end.ended) {
    say("ended at the stop prompt; nothing was changed");
    return kExitEnded;
  }
  const std::vector<std::string> differ = loans_that_differ(*r.store, r.payroll, results.all());
  if (!differ.empty()) {
    std::string named;
    // Names at most ten loans but gives the full count. With 13 that differ, ten are named,
    // followed by "; and 3 more".
    for (std::size_t i = 0; i < differ.size() && i < 10; ++i) named += (i == 0 ? "" : "; ") + differ[i];
    if (differ.size() > 10) named += "; and " + std::to_string(differ.size() - 10) + " more";
    say("the committed rows of PERIODO " + sql_quoted(o.period) + " are not those that its data gives today for " +
        std::to_string(differ.size()) + " loans: " + named +
        ". Liquidate it again with --commit, or put the data back, before closing it; nothing was changed");
    return kExitDifferences;
  }
  // An interrupt that came during the liquidation or the comparison ends the command here, before
  // the close is begun.
  check_interrupt();

  const std::unique_ptr<PeriodClose> close = r.store->begin_close(o.period);
  const CloseLedger& ledger = close->ledger();
  // The plan is made from the ledger that the begun close gives, not from the payroll read
  // earlier. It only lists the changes; nothing is written until apply.
  const ClosePlan plan = plan_close(ledger, o.steps);
  // The close's own number is not set here, and the summary prints it only for a real close. The
  // counts come from the plan, so the record and the summary agree.
  CloseRecord record{.period = o.period,
                     .closed_at = utc_time_now(),
                     .closed_by = operating_user(),
                     .run = ledger.last_run,
                     .steps = steps_text(o.steps),
                     .dates_moved = plan.dates_moved,
                     .balances_changed = plan.balances_changed,
                     .movements_applied = plan.movements_applied,
                     .reopened_at = std::nullopt};
  // A dry run goes through every check and the planning, then prints the changes instead of
  // applying them. They go to standard output and the summary to standard error, so a redirected
  // list holds the changes alone.
  if (o.dry_run) {
    for (const ValueChange& c : plan.changes) std::cout << change_text(c) << '\n';
    std::cout.flush();
    // Output is buffered, so a full disk or a reader that has gone may show only at the flush;
    // testing the stream after it turns a cut list into a failure.
    if (!std::cout) throw std::runtime_error("standard output could not be written");
  } else {
    close->apply(plan.changes, record);
    // The last point at which an interrupt can still truthfully be answered with "nothing was
    // changed"; after the commit that message would be false.
    check_interrupt();
    close->commit();
  }
  const int d = ledger.decimals;
  std::cerr << "cuopr-host close: PERIODO " << sql_quoted(o.period) << (o.dry_run ? " would be closed" : " closed")
            << " (run " << ledger.last_run << ", steps " << (record.steps.empty() ? "none" : record.steps) << ")"
            << (o.dry_run ? "" : " as close " + std::to_string(record.close)) << '\n'
            << "  F_Ult_Int moved for " << plan.dates_moved << " loans to " << last_day_of_interest(ledger) << '\n'
            << "  balances changed: " << plan.balances_changed << " (capital "
            << minor_units_text(plan.capital_taken, d) << ", movements " << minor_units_text(plan.movements_taken, d)
            << " taken off)\n"
            << "  movements applied and their marks cleared: " << plan.movements_applied << '\n';
  // Balances below 0 are reported, not refused: a real close is already committed here, and the
  // exit status stays that of success.
  if (!plan.below_zero.empty()) {
    std::cerr << "  balances below 0 (" << plan.below_zero.size() << " loans):\n";
    for (const auto& loan : plan.below_zero) std::cerr << "    " << loan << '\n';
  }
  if (o.dry_run) std::cerr << "  --dry-run: nothing was changed\n";
  return kExitOk;
}

// Opens the store without module or payroll, since nothing is liquidated. The store's reopen does
// the checking and the restoring in one call and takes the dry-run flag itself; the code here only
// turns its outcome into messages and a status.
int reopen_run(const CloseOptions& o) {
  Opened r;
  if (const auto end = open_checked(o, false, r)) return *end;
  const ReopenOutcome outcome = r.store->reopen(o.period, utc_time_now(), o.dry_run);
  // This test has to come first, because the messages below read the close's number and time from
  // the outcome.
  if (!outcome.close) {
    say("PERIODO " + sql_quoted(o.period) + " is not closed; nothing was changed");
    return kExitUsage;
  }
  // One value changed since the close is enough to refuse the whole reopening, so later work is
  // not overwritten. As in close_run, at most ten are named.
  if (!outcome.changed.empty()) {
    std::string named;
    for (std::size_t i = 0; i < outcome.changed.size() && i < 10; ++i)
      named += (i == 0 ? "" : "; ") + outcome.changed[i];
    if (outcome.changed.size() > 10) named += "; and " + std::to_string(outcome.changed.size() - 10) + " more";
    say("the close " + std::to_string(outcome.close->close) + " of PERIODO " + sql_quoted(o.period) +
        " cannot be undone: " + std::to_string(outcome.changed.size()) +
        " of the values it wrote changed since: " + named + "; nothing was changed");
    return kExitChanged;
  }
  std::cerr << "cuopr-host reopen: PERIODO " << sql_quoted(o.period) << (o.dry_run ? " would be reopened" : " reopened")
            << ": close " << outcome.close->close << " of " << outcome.close->closed_at << " undone, "
            << outcome.values_restored << " values put back as they were"
            << (o.dry_run ? "; --dry-run: nothing was changed" : "") << '\n';
  return kExitOk;
}

// The new period is described in one of two ways: by the period it follows, or by its own dates
// and payroll type. Either way add_period has the last word.
int open_run(const OpenOptions& o) {
  if (!location_is_there(o.location)) {
    say("no database " + o.location);
    return kExitUsage;
  }
  const RunSource source{.location = o.location,
                         .period = o.period,
                         .employee = std::nullopt,
                         .loan = std::nullopt,
                         .lock_wait = o.lock_wait,
                         .verify = false,
                         .commit = true,
                         .skip_invalid = false,
                         .jobs = 1};
  std::unique_ptr<Store> store;
  try {
    store = open_run_store(source);
  } catch (const StoreUnopenable& e) {
    say(e.what());
    return kExitUsage;
  }
  NewPeriod next{.id = o.period, .payroll_type = o.payroll_type, .first_day = o.first_day, .last_day = o.last_day};
  if (!o.after.empty()) {
    const std::optional<PeriodHeading> after = store->read_period_heading(o.after);
    if (!after) {
      say("no period PERIODO " + sql_quoted(o.after) + " in CPR to follow; nothing was added");
      return kExitUsage;
    }
    // Replaces the whole description, so a payroll type or dates given along with an earlier
    // period are not used.
    next = period_after(o.period, after->payroll_type, after->first_day, after->last_day);
  } else {
    DateBytes day{};
    // Both dates must have the full YYYY-MM-DD form before they are compared as text below. With
    // fixed widths text order is date order; without them "2024-9-30" would sort after
    // "2024-10-01".
    for (const std::string* text : {&o.first_day, &o.last_day})
      if (parse_date_text(*text, day) != DateTextResult::valid) {
        say(sql_quoted(*text) + " is no date YYYY-MM-DD; nothing was added");
        return kExitUsage;
      }
    // Equal dates pass, so a period may last a single day.
    if (o.last_day < o.first_day) {
      say("--to " + o.last_day + " is before --from " + o.first_day + "; nothing was added");
      return kExitUsage;
    }
  }
  // A returned text is the reason for a refusal; no text means that the period was added.
  if (const auto refusal = store->add_period(next)) {
    say(*refusal + "; nothing was added");
    return kExitUsage;
  }
  std::cerr << "cuopr-host open: PERIODO " << sql_quoted(next.id) << " opened, " << next.first_day << " to "
            << next.last_day << ", payroll type " << sql_quoted(next.payroll_type) << '\n';
  return kExitOk;
}

// The counterpart of guarded for opening, which has its own options type and says "added" rather
// than "changed".
int guarded_open(const OpenOptions& o) {
  speak_for("cuopr-host open");
  catch_interrupts();
  try {
    return open_run(o);
  } catch (const Interrupted& e) {
    // Starts a fresh line, as the terminal may have echoed ^C on the current one.
    std::fputs("\n", stderr);
    say("interrupted; nothing was added");
    die_of(e.signal());
  } catch (const StoreGaveUp&) {
    // This exception carries no signal that is read here, so the signal to end by is asked of the
    // interrupt handling.
    std::fputs("\n", stderr);
    say("interrupted; nothing was added");
    die_of(interrupt_signal());
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    say(message_of(failure) + "; nothing was added");
    return exit_status_of(failure);
  }
}

// For the commands that need just the store. write becomes the source's commit flag: listing
// passes false, reverting true.
std::unique_ptr<Store> open_for(const std::string& location, const std::string& period,
                                std::chrono::milliseconds lock_wait, bool write) {
  const RunSource source{.location = location,
                         .period = period,
                         .employee = std::nullopt,
                         .loan = std::nullopt,
                         .lock_wait = lock_wait,
                         .verify = false,
                         .commit = write,
                         .skip_invalid = false,
                         .jobs = 1};
  return open_run_store(source);
}

std::string run_line(const RunEntry& e) {
  const RunRecord& r = e.record;
  std::string line = "run " + std::to_string(r.run) + " PERIODO " + sql_quoted(r.period) +
                     (r.employee ? " EMPLEADO " + sql_quoted(*r.employee) : std::string()) + " committed " +
                     r.committed_at + ", module SHA-256 " + r.module_sha256 + ", " + std::to_string(r.loans) +
                     " loans, " + std::to_string(r.rows) + " rows";
  // Parts that do not apply are left out of the line: the employee of a run over all loans, a
  // count of 0 left out, and the reverting of a run that still stands.
  if (r.left_out > 0) line += ", " + std::to_string(r.left_out) + " left out";
  line += ", replaced " + std::to_string(e.rows_replaced) + " rows";
  for (const ConceptTotal& t : r.totals) {
    line += "; " + t.concept_code + " " + std::to_string(t.rows) + " rows";
    // A concept without a payable total shows its row count alone. A run that recorded no decimals
    // is shown with the default number of them.
    if (t.payable) line += " " + minor_units_text(*t.payable, r.decimals.value_or(kDefaultDecimals));
  }
  if (e.reverted_at) line += "; reverted " + *e.reverted_at;
  return line;
}

std::string close_line(const CloseRecord& c) {
  return "close " + std::to_string(c.close) + " PERIODO " + sql_quoted(c.period) + " closed " + c.closed_at + " by " +
         c.closed_by + ", run " + std::to_string(c.run) + ", steps " + (c.steps.empty() ? "none" : c.steps) + ", " +
         std::to_string(c.dates_moved) + " dates moved, " + std::to_string(c.balances_changed) + " balances changed, " +
         std::to_string(c.movements_applied) + " movements applied" +
         (c.reopened_at ? "; reopened " + *c.reopened_at : std::string());
}

// Without a period the history is read unfiltered. Runs are printed first and then closes, in the
// order the store gives them.
int runs_run(const RunsOptions& o) {
  if (!location_is_there(o.location)) {
    say("no database " + o.location);
    return kExitUsage;
  }
  const std::unique_ptr<Store> store = open_for(o.location, o.period.value_or(""), o.lock_wait, false);
  const RunHistory history = store->read_history(o.period);
  for (const RunEntry& e : history.runs) std::cout << run_line(e) << '\n';
  for (const CloseRecord& c : history.closes) std::cout << close_line(c) << '\n';
  std::cout.flush();
  if (!std::cout) throw std::runtime_error("standard output could not be written");
  // An empty history is no error: the message explains the empty output and the status is still
  // success.
  if (history.runs.empty() && history.closes.empty())
    say(std::string("no committed runs") + (o.period ? " of PERIODO " + sql_quoted(*o.period) : std::string()));
  return kExitOk;
}

// Shares the options type of the close but uses just the location, the period and the lock wait.
// There are two refusals: no committed run at all, and a run that the store declines to revert,
// with its reason.
int revert_run_of(const CloseOptions& o) {
  if (!location_is_there(o.location)) {
    say("no database " + o.location);
    return kExitUsage;
  }
  const std::unique_ptr<Store> store = open_for(o.location, o.period, o.lock_wait, true);
  const RevertOutcome outcome = store->revert(o.period, utc_time_now());
  if (!outcome.run) {
    say("PERIODO " + sql_quoted(o.period) + " has no committed run to revert; nothing was changed");
    return kExitUsage;
  }
  if (!outcome.refusal.empty()) {
    say(outcome.refusal + "; nothing was changed");
    return kExitUsage;
  }
  std::cerr << "cuopr-host revert: run " << outcome.run->run << " of PERIODO " << sql_quoted(o.period)
            << " reverted: its " << outcome.rows_taken << " rows kept in RESULTS_HISTORY, the " << outcome.rows_put_back
            << " rows that it had replaced put back in RESULTS\n";
  return kExitOk;
}

[[noreturn]] void interrupted(int signal) {
  std::fputs("\n", stderr);
  say("interrupted; nothing was changed");
  die_of(signal);
}

// Runs close, reopen or revert under the same handlers. Interrupts are caught first, since they
// end the process by the signal instead of returning a status.
int guarded(const char* program, const CloseOptions& o, int (*run)(const CloseOptions&)) {
  speak_for(program);
  catch_interrupts();
  try {
    return run(o);
  } catch (const Interrupted& e) {
    interrupted(e.signal());
  } catch (const StoreGaveUp&) {
    interrupted(interrupt_signal());
  } catch (...) {
    // The exception is kept so that its message, its kind and its exit status can each be taken
    // from it in turn.
    const std::exception_ptr failure = std::current_exception();
    std::string said = message_of(failure);
    try {
      // Thrown again only to tell its kind, which decides the advice added: run again after a
      // change by others, wait longer for a lock.
      std::rethrow_exception(failure);
    } catch (const StoreChanged&) {
      said += ". Nothing was changed: run it again";
    } catch (const StoreLocked&) {
      said += "; nothing was changed (--lock-wait SECONDS waits longer)";
    } catch (const StorePeriodClosed&) {
      said += "; nothing was changed";
    } catch (...) {
      said += "; nothing was changed";
    }
    say(said);
    return exit_status_of(failure);
  }
}

}  // namespace

int close_period(const CloseOptions& options) { return guarded("cuopr-host close", options, close_run); }
int open_period(const OpenOptions& options) { return guarded_open(options); }
int revert_run(const CloseOptions& options) { return guarded("cuopr-host revert", options, revert_run_of); }
// Reads only, so there is no half-done work to report: signals are not caught here and failures
// get their message without "nothing was changed".
int list_runs(const RunsOptions& options) {
  speak_for("cuopr-host runs");
  try {
    return runs_run(options);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    say(message_of(failure));
    return exit_status_of(failure);
  }
}
int reopen_period(const CloseOptions& options) { return guarded("cuopr-host reopen", options, reopen_run); }

}  // namespace cuopr::refhost
