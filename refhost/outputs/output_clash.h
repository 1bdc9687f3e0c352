// Outputs that would destroy what the run reads or another output: an output that is the
// database (or its -journal, -wal or -shm file), two outputs that are one file, standard
// output or standard error that is the database, standard output carrying the rows into a
// file that is also another output. Files are compared, not names: through links, hard links
// and other spellings of a folder; a file that is not there yet by its folder and name.
// Devices and pipes may be shared: nothing there is replaced. A report's companion pages are
// checked by their names (as the command that makes them knows them) in the report's folder.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace cuopr::refhost {

struct OutputNames {
  std::string db;
  std::string out;  // empty: the rows go to standard output
  std::string trace;
  std::string clipboard;
  std::string explain;
  std::string report;                // its companion pages count as outputs too, those there and those to come
  bool standard_output_used = true;  // the rows go there when `out` is empty
  // Whether a file name (without its folder) is that of a companion page of `report`: told by
  // the command that makes the report.
  std::function<bool(const std::string& report, const std::string& name)> is_report_page;
};

// What is wrong, when anything is.
std::optional<std::string> output_clash(const OutputNames& names);
// Standard error is the database or one of its files: nothing may be said there.
bool standard_error_is_the_database(const std::string& db);

}  // namespace cuopr::refhost
