/*
 * Carries one liquidation from its options to an end code. liquidate() sets up signal handling and
 * turns exceptions into end codes, while run() does the work in a fixed order: check the output
 * names, load the module, read and check the payroll, run the loans in workers, finish the
 * outputs, commit, and last put the outputs in place. Results pass through a collector that feeds
 * the outputs and, for a commit, a second set kept in memory. The order matters: the outputs are
 * finished before the commit and take their names only after it.
 */
#include "refhost/liquidation/liquidation.h"

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "refhost/files/file_digest.h"
#include "refhost/liquidation/check/checked_payroll.h"
#include "refhost/liquidation/check/finite_rows.h"
#include "refhost/liquidation/output/output_clash.h"
#include "refhost/liquidation/output/run_outputs.h"
#include "refhost/liquidation/output/run_summary.h"
#include "refhost/liquidation/output/standard_streams.h"
#include "refhost/liquidation/run/loan_runs.h"
#include "refhost/liquidation/run/result_collector.h"
#include "refhost/liquidation/run/run_module.h"
#include "refhost/liquidation/run_store.h"
#include "refhost/liquidation/terminal/interrupt.h"
#include "refhost/liquidation/terminal/status_line.h"
#include "refhost/session/module_loader.h"
#include "refhost/store/data_fault.h"
#include "refhost/store/run_results.h"
#include "refhost/store/store.h"
#include "refhost/text/sql_quote.h"
#include "refhost/text/utc_time.h"

namespace cuopr::refhost {
namespace {

void say(const std::string& text) { std::cerr << "cuopr-host liquidate: " << text << '\n'; }

// Shared by the closing summary and by the message about outputs that could not be placed after a
// commit, so that both give the same counts.
std::string committed_text(const CommitCounts& c) {
  return std::to_string(c.rows_stored) + " rows in RESULTS (" + std::to_string(c.rows_replaced) +
         " replaced), F_Ult_Int / Per_I written back for " + std::to_string(c.loans_written_back) +
         " loans, recorded as run " + std::to_string(c.run);
}

// What the commit records of the run besides its rows.
RunRecord run_record(const LiquidationOptions& o, const Payroll& payroll, const RunModule& module,
                     const RowTotals& totals, std::size_t left_out) {
  // committed_at is not filled in here; commit_results() sets it on its own copy of the record
  // shortly before the commit.
  RunRecord r;
  r.period = payroll.period.id;
  r.employee = o.employee;
  r.module_path = module.file.path;
  r.module_bytes = module.file.bytes;
  r.module_sha256 = module.file.sha256;
  r.module_version = module.version;
  r.host_version = CUOPR_HOST_VERSION;
  r.loans = payroll.loans.size();
  r.rows = totals.rows();
  r.left_out = left_out;
  for (const auto& [code, t] : totals.by_concept()) r.totals.push_back({code, t.rows, t.total});
  return r;
}

// In one transaction, or not at all, through the run's store. The rows of the loans left out
// stay as they were.
CommitCounts commit_results(const LiquidationOptions& o, Store& store, const Payroll& payroll,
                            const RunResults& results, const std::vector<Loan>& left_out, RunRecord record) {
  // The scope is the period and, when one was given, the single employee.
  const std::unique_ptr<ResultsCommit> commit = store.begin_commit({payroll.period.id, o.employee}, left_out);
  // Results are matched to loans by position alone, so result i must be that of payroll.loans[i].
  // That holds because the collector adds them in loan order, whatever order the workers finish
  // in.
  for (std::size_t i = 0; i < payroll.loans.size(); ++i) commit->add(payroll.loans[i], results.loan(i));
  record.committed_at = utc_time_now();
  commit->record_run(record);
  return commit->commit();
}

// Returns an end code for the failures that it explains itself and lets the others pass as
// exceptions to liquidate(). Until the commit it may do either; after it, failures have to be
// reported from here, since the messages of liquidate() say that nothing was committed.
LiquidationEnd run(const LiquidationOptions& o) {
  // Before anything is opened or said: a message on a standard error that is the database
  // would write into it.
  const ClosedStreams closed = hold_standard_streams();
  if (!closed.held || standard_error_is_the_database(o.db_path)) return LiquidationEnd::clashing_outputs;
  // A closed standard output matters only when the rows would go there; with --out they have a
  // file.
  if (closed.output && o.out_path.empty()) {
    say("standard output is closed, and the rows have nowhere else to go (--out FILE); nothing was run");
    return LiquidationEnd::clashing_outputs;
  }
  // All six paths are compared before the module is loaded or the store opened, so a clash ends
  // the run at no cost.
  if (const auto clash =
          output_clash({o.db_path, o.out_path, o.trace_path, o.clipboard_path, o.explain_path, o.report_path})) {
    say(*clash + "; nothing was run");
    return LiquidationEnd::clashing_outputs;
  }
  RunModule module;
  try {
    // Loaded once, in the parent. The workers are forked from this process later on, so the entry
    // point holds in them too.
    module = load_run_module(o.module_path);
  } catch (const std::exception& e) {
    say(e.what());
    return LiquidationEnd::no_module;
  }
  // This tells only whether the name exists. A file that is there but cannot be opened comes out
  // as StoreUnopenable below and ends with the same code.
  if (access(o.db_path.c_str(), F_OK) != 0) {
    say("no database " + o.db_path);
    return LiquidationEnd::missing_file;
  }
  Payroll payroll;
  std::vector<Loan> left_out;
  // The time measured from here takes in opening the store, reading and checking the payroll and
  // setting up the outputs, up to where check_seconds is computed.
  const auto check_start = std::chrono::steady_clock::now();
  std::unique_ptr<Store> store;
  // The handlers for StoreLocked and StoreGaveUp stand before the general one so that a lock or a
  // signal reaches liquidate() as what it is and is not reported as bad data.
  try {
    store = open_run_store(o);
  } catch (const StoreLocked&) {
    throw;
  } catch (const StoreGaveUp&) {
    throw;
  } catch (const StoreUnopenable& e) {
    say(std::string(e.what()) + "; nothing was liquidated or written");
    return LiquidationEnd::missing_file;
  } catch (const std::exception& e) {
    say(std::string("cannot read the payroll: ") + e.what());
    return LiquidationEnd::bad_data;
  }
  try {
    // Fills payroll with the loans to run and left_out with those set aside; the two lists stay
    // apart down to the commit. Having no store counts as bad data as well.
    if (!store || !read_checked_payroll(o, *store, payroll, left_out)) return LiquidationEnd::bad_data;
  } catch (const StoreLocked&) {
    throw;
  } catch (const StoreGaveUp&) {
    throw;
  } catch (const std::exception& e) {
    say(std::string("cannot read the payroll: ") + e.what());
    return LiquidationEnd::bad_data;
  }
  // No loans is not an end in itself: a run that does not commit goes on and produces outputs
  // without rows, and so does a commit with --allow-empty.
  if (payroll.loans.empty()) {
    say(o.employee         ? "no loans of EMPLEADO " + sql_quoted(*o.employee) + " in MSP"
        : left_out.empty() ? "no loans in MSP"
                           : "no loans left to liquidate");
    // Committing nothing would take the scope's rows out of RESULTS: a mistake more often than not.
    if (o.commit && !o.allow_empty) {
      say("a commit of no loans is refused: it would take the rows of " +
          (o.employee ? "EMPLEADO " + sql_quoted(*o.employee) + " in " : std::string()) + "period " +
          sql_quoted(payroll.period.id) + " out of RESULTS and put none in (--allow-empty commits it all the " +
          "same); nothing was written and nothing was committed");
      return LiquidationEnd::empty;
    }
  }

  std::vector<std::string> notes;
  std::optional<ReportFacts> report;
  if (!o.report_path.empty()) {
    // The report is finished before the commit happens, so its committed flag comes from the
    // option and not from the outcome. If the commit throws, put_in_place() is not reached.
    report = facts_of_run(payroll);
    report->employee = o.employee;
    report->committed = o.commit;
    report->module = module.file;
    report->module_version = module.version;
    report->host_version = CUOPR_HOST_VERSION;
    report->left_out = left_out.size();
  }
  RunOutputs outputs(o, payroll, std::move(report), notes);
  // Whatever the constructor put into notes is said now, before the status line starts.
  for (const auto& note : notes) say(note);
  std::optional<RunResults> stored;
  // Results are held in memory only for a commit. Otherwise the collector gets a null pointer and
  // the results go to the outputs alone.
  if (o.commit) stored.emplace();

  const double check_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - check_start).count();
  StatusLine status(payroll.loans.size());
  StopPrompt prompt(o.on_sql_error, status);
  // The collector works on the payroll, outputs, status and prompt declared above it, so these
  // have to outlive it.
  ResultCollector collector(payroll, outputs, stored ? &*stored : nullptr, status, prompt);
  // The run only reads; what it reads stays that of the parent's store until the commit.
  StoreAddress run_address = run_store_address(o);
  run_address.read_only = true;
  // Raw notes are not asked for: the workers turn them into explanations before sending a result,
  // and they gather notes for that whenever either kind of explanation is wanted.
  const RunKeeps keeps{false, !o.explain_path.empty(), !o.report_path.empty()};
  const auto start = std::chrono::steady_clock::now();
  // A job count of 0 runs as 1.
  const RunEnd end = run_in_workers(payroll, module.entry, run_address, keeps, std::max(1u, o.jobs), collector);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Cleared first, so that the messages below do not land on the progress line.
  status.clear();
  // end.loan counts from 0 and the message from 1, so index 0 reads as loan 1.
  if (end.ended) {
    say("ended at the stop prompt, at loan " + std::to_string(end.loan + 1) + " of " +
        std::to_string(payroll.loans.size()) + " (" + loan_name(payroll.loans[end.loan]) +
        "); no output was written and nothing was committed");
    return LiquidationEnd::ended;
  }
  // One such row stops the whole run, also when nothing is to be committed. It is looked at only
  // after the run, so that the message can cover the rows of all loans together.
  if (!collector.non_finite_rows().empty()) {
    report_non_finite_rows(o.db_path, payroll, collector.non_finite_rows());
    return LiquidationEnd::bad_data;
  }

  // A run that does not commit still says when the rows may mix two states of the data.
  const bool changed_during_run = !o.commit && store->changed_since_opened();
  // Finished before the commit, so that a failure in writing them, such as a full disk, ends the
  // run while the database is still as it was.
  outputs.finish();
  // The last look for a signal here before the commit; one that has come in by now ends the run
  // with nothing committed.
  check_interrupt();
  std::optional<CommitCounts> committed;
  // committed stays empty without a commit, and the messages below go by that.
  if (stored) {
    committed = commit_results(o, *store, payroll, *stored, left_out,
                               run_record(o, payroll, module, outputs.totals(), left_out.size()));
    // Comes after the commit and not before: only now do the results stand whatever becomes of the
    // outputs.
    outputs.keep_if_not_placed();
  }
  // Failures come back as a list and not as an exception, because the handlers in liquidate()
  // would say that nothing was committed, which may no longer be true.
  const RunOutputs::Placing placing = outputs.put_in_place();
  if (!placing.failures.empty()) {
    for (const auto& failure : placing.failures) say(failure);
    std::string placed;
    // The first name brings the lead-in and later ones a comma: a.csv and b.json give "; written
    // in full: a.csv, b.json".
    for (const auto& name : placing.placed) placed += (placed.empty() ? "; written in full: " : ", ") + name;
    say((committed ? "the results were committed all the same: " + committed_text(*committed)
                   : std::string("nothing was committed")) +
        placed);
    // Ends as failed even where the commit stands; only the message tells the two cases apart.
    return LiquidationEnd::failed;
  }

  RunFigures figures;
  figures.seconds = seconds;
  figures.check_seconds = check_seconds;
  // Follows the pool, which starts no more workers than there are loans: 8 jobs for 3 loans count
  // as 3. With no loans it still shows 1.
  figures.workers = std::max(1u, std::min<unsigned>(o.jobs, static_cast<unsigned>(payroll.loans.size())));
  figures.left_out = left_out.size();
  figures.trace_records = outputs.trace_records();
  // The summary goes to standard error, so that rows written to standard output stay free of it.
  std::cerr << run_summary(payroll, outputs.totals(), figures);
  if (!o.trace_path.empty()) std::cerr << "  trace: " << o.trace_path << '\n';
  if (!o.explain_path.empty()) std::cerr << "  explanations: " << o.explain_path << '\n';
  if (!o.report_path.empty()) {
    std::cerr << "  report: " << o.report_path;
    if (outputs.report_pages() > 0)
      std::cerr << " (and " << outputs.report_pages() << " companion pages of its loans beside it)";
    std::cerr << '\n';
  }
  if (prompt.failures() > 0)
    std::cerr << "  the statement on LIB failed for " << prompt.failures()
              << " loans; the run went on without their movements\n";
  if (outputs.clipboard_texts() > 0) {
    if (!o.clipboard_path.empty())
      std::cerr << "  statements placed on the clipboard: " << o.clipboard_path << '\n';
    else
      std::cerr << "  statements placed on the clipboard (give --clipboard FILE to keep them):\n"
                << outputs.clipboard_preview();
  }
  if (committed) std::cerr << "  committed: " << committed_text(*committed) << '\n';
  if (committed && !left_out.empty())
    std::cerr << "  the " << left_out.size() << " loans left out keep their " << committed->rows_kept
              << " rows of the period in RESULTS and their F_Ult_Int / Per_I as they were\n";
  if (changed_during_run)
    std::cerr << "  another connection wrote to " << o.db_path
              << " during the run: the rows may mix the data as they were before and after\n";
  // A run that left loans out has its own end code, so that a caller can tell it from a complete
  // one.
  return left_out.empty() ? LiquidationEnd::done : LiquidationEnd::skipped;
}

// Used only for signals that stopped the run before its commit. The message starts on a new line
// because a progress line may still be showing.
[[noreturn]] void interrupted_before_the_commit(int signal) {
  std::cerr << "\ncuopr-host liquidate: interrupted; no output was written and nothing was committed\n";
  die_of(signal);
}

}  // namespace

// The special handlers come before the one for std::exception, which would otherwise take their
// cases. Each message says that nothing was committed, so a step added to run() after the commit
// must report its failure there and not throw.
LiquidationEnd liquidate(const LiquidationOptions& options) {
  // Done before run(), so that a signal during the reading of the payroll or a wait for a lock is
  // handled too.
  catch_interrupts();
  try {
    return run(options);
  } catch (const Interrupted& e) {
    // Everything of the run is gone by now: its temporary files removed, nothing committed.
    interrupted_before_the_commit(e.signal());
  } catch (const StoreGaveUp&) {
    // A wait for a lock or a commit given up at a signal.
    interrupted_before_the_commit(interrupt_signal());
  } catch (const StoreLocked& e) {
    say(std::string(e.what()) + "; no output was written and nothing was committed (--lock-wait SECONDS waits longer)");
    return LiquidationEnd::locked;
  } catch (const StoreChanged& e) {
    say(std::string(e.what()) + ". Nothing was committed and no output was written: run the liquidation again");
    return LiquidationEnd::changed;
  } catch (const CallRefused& e) {
    say(std::string(e.what()) + "; no output was written and nothing was committed");
    return LiquidationEnd::refused;
  } catch (const std::exception& e) {
    say(std::string(e.what()) + "; no output was written and nothing was committed");
    return LiquidationEnd::failed;
  }
}

}  // namespace cuopr::refhost
