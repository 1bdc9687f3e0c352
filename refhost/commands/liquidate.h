// cuopr-host liquidate: liquidates one payroll period of the host's database through the
// module's export, loan by loan, and writes the rows, the trace and (with commit) the results
// table. Checks all data first; writes nothing unless the whole run succeeds.
//
// The end of every run, in this order: the rows, the trace and the clipboard texts have gone
// to temporary files as the loans came in (also when they are bound for standard output); the
// files are flushed, synced and marked whole; then the commit; then each file is renamed into
// place, and standard output gets its copy. A run that fails before its commit commits nothing
// and leaves every output as it was; one that fails after it says what was committed and where
// each output's bytes are.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "refhost/outputs/row_output.h"
#include "refhost/terminal/stop_prompt.h"

namespace cuopr::refhost {

struct LiquidationOptions {
  std::string location;  // the database: an SQLite file, or a postgresql:// URI
  std::string period;
  std::optional<std::string> employee;
  RowFormat format = RowFormat::csv;
  std::string out_path;        // empty: standard output
  std::string trace_path;      // empty: no trace file
  std::string explain_path;    // empty: no explanations
  std::string clipboard_path;  // empty: clipboard texts go to standard error
  std::string report_path;     // empty: no report
  std::string module_path;     // empty: beside libcuoprhost.so
  bool commit = false;
  bool skip_invalid = false;
  bool allow_empty = false;                    // commit also when there are no loans
  bool verify = false;                         // SQLite's integrity check of the file first
  std::chrono::milliseconds lock_wait{10000};  // for a lock that another connection holds
  unsigned jobs = 1;
  SqlErrorAnswer on_sql_error = SqlErrorAnswer::end;
};

// Messages and the summary go to standard error; the exit status (exit_status.h). A caught
// signal ends the program by that signal, after the temporary files are gone.
int liquidate(const LiquidationOptions& options);

}  // namespace cuopr::refhost
