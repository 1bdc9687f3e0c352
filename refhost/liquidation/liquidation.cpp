#include "refhost/liquidation/liquidation.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include "refhost/liquidation/check/checked_payroll.h"
#include "refhost/liquidation/check/finite_rows.h"
#include "refhost/liquidation/output/atomic_file.h"
#include "refhost/liquidation/output/run_summary.h"
#include "refhost/liquidation/run/loan_runs.h"
#include "refhost/liquidation/run/result_collector.h"
#include "refhost/liquidation/terminal/interrupt.h"
#include "refhost/liquidation/terminal/status_line.h"
#include "refhost/session/module_loader.h"
#include "refhost/store/data_fault.h"
#include "refhost/store/store.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

void say(const std::string& text) { std::cerr << "cuopr-host liquidate: " << text << '\n'; }

constexpr std::size_t kClipboardLinesShown = 10;

// The first lines of a text, and how many more there are.
std::string first_lines(const std::string& text, std::size_t count) {
  std::size_t end = 0, lines = 0;
  while (lines < count && end < text.size()) {
    end = text.find('\n', end);
    end = end == std::string::npos ? text.size() : end + 1;
    ++lines;
  }
  std::size_t rest = 0;
  for (std::size_t i = end; i < text.size(); ++i) rest += text[i] == '\n';
  return text.substr(0, end) + (rest > 0 ? "  ... and " + std::to_string(rest) + " more\n" : "");
}

std::string clipboard_text(const std::vector<LoanResult>& results) {
  std::string text;
  for (const auto& r : results)
    for (const auto& t : r.clipboard) text += t + "\n";
  return text;
}

// In one transaction, or not at all.
CommitCounts commit_results(const LiquidationOptions& o, const Payroll& payroll,
                            const std::vector<LoanResult>& results) {
  const std::unique_ptr<Store> store = open_store({o.db_path, false});
  const std::unique_ptr<ResultsCommit> commit = store->begin_commit({payroll.period.id, o.employee});
  for (std::size_t i = 0; i < payroll.loans.size(); ++i) commit->add(payroll.loans[i], results[i]);
  return commit->commit();
}

LiquidationEnd run(const LiquidationOptions& o) {
  ModuleEntry entry = nullptr;
  try {
    entry = load_module(o.module_path.empty() ? default_module_path() : o.module_path);
  } catch (const std::exception& e) {
    say(e.what());
    return LiquidationEnd::no_module;
  }
  if (access(o.db_path.c_str(), F_OK) != 0) {
    say("no database " + o.db_path);
    return LiquidationEnd::missing_file;
  }
  Payroll payroll;
  std::size_t left_out = 0;
  const auto check_start = std::chrono::steady_clock::now();
  try {
    if (!read_checked_payroll(o, payroll, left_out)) return LiquidationEnd::bad_data;
  } catch (const std::exception& e) {
    say(std::string("cannot read the payroll: ") + e.what());
    return LiquidationEnd::bad_data;
  }
  if (payroll.loans.empty())
    say(o.employee ? "no loans of EMPLEADO " + sql_quoted(*o.employee) + " in MSP" : "no loans in MSP");

  std::unique_ptr<AtomicFile> out, trace, explanations;
  if (!o.out_path.empty()) out = std::make_unique<AtomicFile>(o.out_path);
  if (!o.trace_path.empty()) trace = std::make_unique<AtomicFile>(o.trace_path);
  if (!o.explain_path.empty()) explanations = std::make_unique<AtomicFile>(o.explain_path);

  const double check_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - check_start).count();
  StatusLine status(payroll.loans.size());
  StopPrompt prompt(o.on_sql_error, status);
  ResultCollector collector(payroll, trace.get(), explanations.get(), status, prompt);
  const StoreAddress store{o.db_path, !o.commit};
  const RunKeeps keeps{explanations != nullptr};
  const auto start = std::chrono::steady_clock::now();
  const RunEnd end = o.jobs <= 1 ? run_here(payroll, entry, store, keeps, collector)
                                 : run_in_workers(payroll, entry, store, keeps, o.jobs, collector);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  status.clear();
  if (end.ended) {
    say("ended at the stop prompt, at loan " + std::to_string(end.loan + 1) + " of " +
        std::to_string(payroll.loans.size()) + " (" + loan_name(payroll.loans[end.loan]) +
        "); no output was written and nothing was committed");
    return LiquidationEnd::ended;
  }
  if (!collector.non_finite_rows().empty()) {
    report_non_finite_rows(o.db_path, payroll, collector.non_finite_rows());
    return LiquidationEnd::bad_data;
  }

  const std::vector<LoanResult> results = collector.results();
  const std::string text = rows_text(o.format, payroll, results, o.jobs);
  if (out) {
    out->write(text);
    out->finish();
  }
  if (trace) trace->finish();
  if (explanations) explanations->finish();
  std::string clipboard = clipboard_text(results);
  std::unique_ptr<AtomicFile> clipboard_file;
  if (!o.clipboard_path.empty() && !clipboard.empty()) {
    clipboard_file = std::make_unique<AtomicFile>(o.clipboard_path);
    clipboard_file->write(clipboard);
    clipboard_file->finish();
  }

  std::optional<CommitCounts> committed;
  if (o.commit) committed = commit_results(o, payroll, results);
  try {
    if (trace) trace->put_in_place();
    if (explanations) explanations->put_in_place();
    if (clipboard_file) clipboard_file->put_in_place();
    if (out) {
      out->put_in_place();
    } else {
      std::fwrite(text.data(), 1, text.size(), stdout);
      if (std::fflush(stdout) != 0) throw std::runtime_error("cannot write the rows to standard output");
    }
  } catch (const std::exception& e) {
    if (!committed) throw;
    say(std::string(e.what()) + "; the results were committed all the same");
    return LiquidationEnd::failed;
  }

  RunFigures figures;
  figures.seconds = seconds;
  figures.check_seconds = check_seconds;
  figures.workers = std::max(1u, std::min<unsigned>(o.jobs, static_cast<unsigned>(payroll.loans.size())));
  figures.left_out = left_out;
  figures.trace_records = collector.trace_records();
  std::cerr << run_summary(payroll, results, figures);
  if (trace) std::cerr << "  trace: " << o.trace_path << '\n';
  if (explanations) std::cerr << "  explanations: " << o.explain_path << '\n';
  if (prompt.failures() > 0)
    std::cerr << "  the statement on LIB failed for " << prompt.failures()
              << " loans; the run went on without their movements\n";
  if (!clipboard.empty()) {
    if (clipboard_file)
      std::cerr << "  statements placed on the clipboard: " << o.clipboard_path << '\n';
    else
      std::cerr << "  statements placed on the clipboard (give --clipboard FILE to keep them):\n"
                << first_lines(clipboard, kClipboardLinesShown);
  }
  if (committed)
    std::cerr << "  committed: " << committed->rows_stored << " rows in RESULTS (" << committed->rows_replaced
              << " replaced), F_Ult_Int / Per_I written back for " << committed->loans_written_back << " loans\n";
  return LiquidationEnd::done;
}

}  // namespace

LiquidationEnd liquidate(const LiquidationOptions& options) {
  catch_interrupts();
  try {
    return run(options);
  } catch (const Interrupted& e) {
    // Everything of the run is gone by now: its temporary files removed, nothing committed.
    std::cerr << "\ncuopr-host liquidate: interrupted; no output was written and nothing was committed\n";
    die_of(e.signal());
  } catch (const std::exception& e) {
    say(std::string(e.what()) + "; no output was written and nothing was committed");
    return LiquidationEnd::failed;
  }
}

}  // namespace cuopr::refhost
