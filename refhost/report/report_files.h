// The files of one report: the main page FILE and, for a payroll whose loans do not fit one
// page, its companion pages beside it, STEM.loans-0001.html, STEM.loans-0002.html, ... (STEM
// is FILE without its ".html"). Each is an output of the run like the rows: written to a
// temporary file beside its name, marked ready before the commit, renamed after it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "refhost/outputs/run_output.h"

namespace cuopr::refhost {

// The path of companion page `page` (1, 2, ...) of the report at `path`.
std::string report_page_path(const std::string& path, std::size_t page);
// Whether `name` (a file name without its folder) is that of a companion page of the report.
bool is_report_page_name(const std::string& report_path, const std::string& name);

class ReportFiles {
public:
  // Opens the main page's output; throws std::runtime_error when it cannot.
  ReportFiles(const std::string& path, std::vector<std::string>& notes);

  RunOutput& main() { return *main_; }
  // Opens the next companion page, numbered from 1.
  RunOutput& new_page();
  std::size_t pages() const { return pages_.size(); }

  // The names by which the pages link to each other: file names, in one folder.
  std::string main_link() const;
  std::string page_link(std::size_t page) const;

  // The companion pages first, so that no main page in place ever links to a page that is not.
  std::vector<RunOutput*> all();

private:
  std::string path_;
  std::vector<std::string>& notes_;
  std::unique_ptr<RunOutput> main_;
  std::vector<std::unique_ptr<RunOutput>> pages_;
};

}  // namespace cuopr::refhost
