#include "refhost/commands/liquidate.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "refhost/commands/exit_status.h"
#include "refhost/commands/exit_status_of.h"
#include "refhost/commands/run_outputs.h"
#include "refhost/files/file_digest.h"
#include "refhost/outputs/output_clash.h"
#include "refhost/outputs/run_summary.h"
#include "refhost/outputs/standard_streams.h"
#include "refhost/report/report_files.h"
#include "refhost/run/checked_payroll.h"
#include "refhost/run/finite_rows.h"
#include "refhost/run/loan_runs.h"
#include "refhost/run/result_collector.h"
#include "refhost/run/run_module.h"
#include "refhost/run/run_store.h"
#include "refhost/session/module_loader.h"
#include "refhost/store/data_fault.h"
#include "refhost/store/run_results.h"
#include "refhost/store/store.h"
#include "refhost/store/utc_time.h"
#include "refhost/terminal/interrupt.h"
#include "refhost/terminal/status_line.h"
#include "refhost/terminal/voice.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

// What the run reads, from the command line.
RunSource source_of(const LiquidationOptions& o) {
  return {.location = o.location,
          .period = o.period,
          .employee = o.employee,
          .loan = std::nullopt,
          .lock_wait = o.lock_wait,
          .verify = o.verify,
          .commit = o.commit,
          .skip_invalid = o.skip_invalid,
          .jobs = o.jobs};
}

std::string committed_text(const CommitCounts& c) {
  return std::to_string(c.rows_stored) + " rows in RESULTS (" + std::to_string(c.rows_replaced) +
         " replaced), F_Ult_Int / Per_I written back for " + std::to_string(c.loans_written_back) +
         " loans, recorded as run " + std::to_string(c.run);
}

// What the commit records of the run besides its rows.
RunRecord run_record(const LiquidationOptions& o, const Payroll& payroll, const RunModule& module,
                     const RowTotals& totals, std::size_t left_out) {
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
  r.decimals = payroll.money.decimals;
  for (const auto& [code, t] : totals.by_concept()) r.totals.push_back({code, t.rows, t.total, t.payable});
  return r;
}

// In one transaction, or not at all, through the run's store. The rows of the loans left out
// stay as they were.
CommitCounts commit_results(const LiquidationOptions& o, Store& store, const Payroll& payroll,
                            const RunResults& results, const std::vector<Loan>& left_out, RunRecord record) {
  const std::unique_ptr<ResultsCommit> commit = store.begin_commit({payroll.period.id, o.employee}, left_out);
  for (std::size_t i = 0; i < payroll.loans.size(); ++i) commit->add(payroll.loans[i], results.loan(i));
  record.committed_at = utc_time_now();
  commit->record_run(record);
  return commit->commit();
}

// What a run has made so far, step by step.
struct RunState {
  RunModule module;
  std::unique_ptr<Store> store;
  Payroll payroll;
  std::vector<Loan> left_out;
  std::chrono::steady_clock::time_point check_start;
};

// Each step returns the end of the run when the run ends there.
using StepEnd = std::optional<int>;

// Before anything is opened or said: a message on a standard error that is the database would
// write into it, and no output may be the database or another output.
StepEnd refuse_clashing_outputs(const LiquidationOptions& o) {
  const ClosedStreams closed = hold_standard_streams();
  if (!closed.held || standard_error_is_the_database(o.location)) return kExitUsage;
  if (closed.output && o.out_path.empty()) {
    say("standard output is closed, and the rows have nowhere else to go (--out FILE); nothing was run");
    return kExitUsage;
  }
  const OutputNames names{.db = o.location,
                          .out = o.out_path,
                          .trace = o.trace_path,
                          .clipboard = o.clipboard_path,
                          .explain = o.explain_path,
                          .report = o.report_path,
                          .is_report_page = is_report_page_name};
  if (const auto clash = output_clash(names)) {
    say(*clash + "; nothing was run");
    return kExitUsage;
  }
  return std::nullopt;
}

StepEnd load_the_module(const LiquidationOptions& o, RunState& r) {
  try {
    r.module = load_run_module(o.module_path);
  } catch (const std::exception& e) {
    say(e.what());
    return kExitModule;
  }
  return std::nullopt;
}

// Opens the run's store, which the parent holds to the commit, and reads and checks every row
// that the run will read.
StepEnd open_and_check_the_payroll(const LiquidationOptions& o, RunState& r) {
  if (!location_is_there(o.location)) {
    say("no database " + o.location);
    return kExitUsage;
  }
  r.check_start = std::chrono::steady_clock::now();
  try {
    r.store = open_run_store(source_of(o));
  } catch (const StoreLocked&) {
    throw;
  } catch (const StoreGaveUp&) {
    throw;
  } catch (const StoreFailed&) {
    throw;
  } catch (const StoreUnopenable& e) {
    say(std::string(e.what()) + "; nothing was liquidated or written");
    return kExitUsage;
  } catch (const std::exception& e) {
    say(std::string("cannot read the payroll: ") + e.what());
    return kExitBadInput;
  }
  try {
    if (!r.store || !read_checked_payroll(source_of(o), *r.store, r.payroll, r.left_out)) return kExitBadInput;
    r.payroll.money = r.store->read_money_settings();
    r.payroll.concept_names = r.store->read_concept_names();
  } catch (const StoreLocked&) {
    throw;
  } catch (const StoreGaveUp&) {
    throw;
  } catch (const StoreFailed&) {
    throw;
  } catch (const std::exception& e) {
    say(std::string("cannot read the payroll: ") + e.what());
    return kExitBadInput;
  }
  return std::nullopt;
}

// Committing nothing would take the scope's rows out of RESULTS: a mistake more often than not.
StepEnd refuse_an_empty_commit(const LiquidationOptions& o, const RunState& r) {
  if (!r.payroll.loans.empty()) return std::nullopt;
  say(o.employee           ? "no loans of EMPLEADO " + sql_quoted(*o.employee) + " in MSP"
      : r.left_out.empty() ? "no loans in MSP"
                           : "no loans left to liquidate");
  if (!o.commit || o.allow_empty) return std::nullopt;
  say("a commit of no loans is refused: it would take the rows of " +
      (o.employee ? "EMPLEADO " + sql_quoted(*o.employee) + " in " : std::string()) + "period " +
      sql_quoted(r.payroll.period.id) + " out of RESULTS and put none in (--allow-empty commits it all the " +
      "same); nothing was written and nothing was committed");
  return kExitEmpty;
}

std::optional<ReportFacts> report_facts(const LiquidationOptions& o, const RunState& r) {
  if (o.report_path.empty()) return std::nullopt;
  ReportFacts report = facts_of_run(r.payroll);
  report.employee = o.employee;
  report.committed = o.commit;
  report.module = r.module.file;
  report.module_version = r.module.version;
  report.host_version = CUOPR_HOST_VERSION;
  report.left_out = r.left_out.size();
  return report;
}

// The loans, in worker processes that read what the parent's store reads until the commit.
// Returns the seconds they took.
double run_the_loans(const LiquidationOptions& o, const RunState& r, const RunOutputs& outputs,
                     ResultCollector& collector, RunEnd& end) {
  // What the parent's store reads: on PostgreSQL its very snapshot.
  const StoreAddress run_address = r.store->shared_address();
  const RunKeeps keeps{.notes = false, .products = outputs.products()};
  const auto start = std::chrono::steady_clock::now();
  end = run_in_workers(r.payroll, r.module.entry, run_address, keeps, std::max(1u, o.jobs), collector);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A run that the stop prompt ended, or whose rows are not all finite numbers, writes nothing.
StepEnd refuse_an_unfinished_run(const LiquidationOptions&, const RunState& r, const RunEnd& end,
                                 const ResultCollector& collector) {
  if (end.ended) {
    say("ended at the stop prompt, at loan " + std::to_string(end.loan + 1) + " of " +
        std::to_string(r.payroll.loans.size()) + " (" + loan_name(r.payroll.loans[end.loan]) +
        "); no output was written and nothing was committed");
    return kExitEnded;
  }
  if (!collector.non_finite_rows().empty()) {
    report_non_finite_rows(*r.store, r.payroll, collector.non_finite_rows());
    return kExitBadInput;
  }
  return std::nullopt;
}

// The outputs renamed into place, after the commit; what could not be placed is said with what
// the database holds.
StepEnd put_the_outputs_in_place(RunOutputs& outputs, const std::optional<CommitCounts>& committed) {
  const RunOutputs::Placing placing = outputs.put_in_place();
  if (placing.failures.empty()) return std::nullopt;
  for (const auto& failure : placing.failures) say(failure);
  std::string placed;
  for (const auto& name : placing.placed) placed += (placed.empty() ? "; written in full: " : ", ") + name;
  say((committed ? "the results were committed all the same: " + committed_text(*committed)
                 : std::string("nothing was committed")) +
      placed);
  return kExitFailed;
}

void report_the_run(const LiquidationOptions& o, const RunState& r, const RunOutputs& outputs, const StopPrompt& prompt,
                    const RunFigures& figures, const std::optional<CommitCounts>& committed, bool changed_during_run) {
  std::cerr << run_summary(r.payroll, outputs.totals(), figures);
  std::cerr << looks_summary(outputs.looks(), r.payroll.money);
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
  if (committed && !r.left_out.empty())
    std::cerr << "  the " << r.left_out.size() << " loans left out keep their " << committed->rows_kept
              << " rows of the period in RESULTS and their F_Ult_Int / Per_I as they were\n";
  if (changed_during_run)
    std::cerr << "  another connection wrote to " << shown_location(o.location)
              << " during the run: the rows may mix the data as they were before and after\n";
}

// A run, in the order that the README gives: outputs checked, module loaded, payroll read and
// checked, loans run with their rows written as they come, outputs synced, commit, outputs put
// in place, summary.
int run(const LiquidationOptions& o) {
  RunState r;
  if (const StepEnd end = refuse_clashing_outputs(o)) return *end;
  if (const StepEnd end = load_the_module(o, r)) return *end;
  if (const StepEnd end = open_and_check_the_payroll(o, r)) return *end;
  if (const StepEnd end = refuse_an_empty_commit(o, r)) return *end;

  std::vector<std::string> notes;
  RunOutputs outputs(o, r.payroll, report_facts(o, r), notes);
  for (const auto& note : notes) say(note);
  std::optional<RunResults> stored;
  if (o.commit) stored.emplace();

  RunFigures figures;
  figures.check_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.check_start).count();
  StatusLine status(r.payroll.loans.size());
  StopPrompt prompt(o.on_sql_error, status);
  ResultCollector collector(r.payroll, outputs, stored ? &*stored : nullptr, status, prompt);
  RunEnd end;
  figures.seconds = run_the_loans(o, r, outputs, collector, end);
  status.clear();
  if (const StepEnd unfinished = refuse_an_unfinished_run(o, r, end, collector)) return *unfinished;
  if (report_non_finite_totals(outputs.totals())) return kExitBadInput;

  // A run that does not commit still says when the rows may mix two states of the data.
  const bool changed_during_run = !o.commit && r.store->changed_since_opened();
  outputs.finish();
  check_interrupt();
  std::optional<CommitCounts> committed;
  if (stored) {
    committed = commit_results(o, *r.store, r.payroll, *stored, r.left_out,
                               run_record(o, r.payroll, r.module, outputs.totals(), r.left_out.size()));
    outputs.keep_if_not_placed();
  }
  if (const StepEnd failed = put_the_outputs_in_place(outputs, committed)) return *failed;

  figures.workers = std::max(1u, std::min<unsigned>(o.jobs, static_cast<unsigned>(r.payroll.loans.size())));
  figures.left_out = r.left_out.size();
  figures.trace_records = outputs.trace_records();
  report_the_run(o, r, outputs, prompt, figures, committed, changed_during_run);
  return r.left_out.empty() ? kExitOk : kExitSkipped;
}

// What a run that failed says: nothing of it is written or committed by then.
std::string failure_said(std::exception_ptr failure) {
  const std::string what = message_of(failure);
  try {
    std::rethrow_exception(failure);
  } catch (const StoreLocked&) {
    return what + "; no output was written and nothing was committed (--lock-wait SECONDS waits longer)";
  } catch (const StoreChanged&) {
    return what + ". Nothing was committed and no output was written: run the liquidation again";
  } catch (const StorePeriodClosed&) {
    return what +
           ": a closed period is committed again only once reopened (cuopr-host reopen --db DB --period P); "
           "no output was written and nothing was committed";
  } catch (...) {
    return what + "; no output was written and nothing was committed";
  }
}

[[noreturn]] void interrupted_before_the_commit(int signal) {
  std::fputs("\n", stderr);
  say("interrupted; no output was written and nothing was committed");
  die_of(signal);
}

}  // namespace

int liquidate(const LiquidationOptions& options) {
  speak_for("cuopr-host liquidate");
  catch_interrupts();
  try {
    return run(options);
  } catch (const Interrupted& e) {
    // Everything of the run is gone by now: its temporary files removed, nothing committed.
    interrupted_before_the_commit(e.signal());
  } catch (const StoreGaveUp&) {
    // A wait for a lock or a commit given up at a signal.
    interrupted_before_the_commit(interrupt_signal());
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    say(failure_said(failure));
    return exit_status_of(failure);
  }
}

}  // namespace cuopr::refhost
