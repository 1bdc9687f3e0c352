#include "refhost/report/report_files.h"

#include <sys/resource.h>

#include <cstdio>

namespace cuopr::refhost {
namespace {

std::string file_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stem_of(const std::string& path) {
  const std::string name = file_name(path);
  const std::string_view html = ".html";
  if (name.size() > html.size() && name.ends_with(html)) return path.substr(0, path.size() - html.size());
  return path;
}

}  // namespace

std::string report_page_path(const std::string& path, std::size_t page) {
  char number[32];
  std::snprintf(number, sizeof number, "%04zu", page);
  return stem_of(path) + ".loans-" + number + ".html";
}

bool is_report_page_name(const std::string& report_path, const std::string& name) {
  const std::string prefix = file_name(stem_of(report_path)) + ".loans-";
  if (!name.starts_with(prefix) || !name.ends_with(".html")) return false;
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 5);
  return digits.size() >= 4 && digits.find_first_not_of("0123456789") == std::string::npos;
}

ReportFiles::ReportFiles(const std::string& path, std::vector<std::string>& notes)
    : path_(path), notes_(notes), main_(open_run_output(path, notes)) {}

RunOutput& ReportFiles::new_page() {
  // Each page holds its descriptor, and the lock on its temporary file, until the run ends: a
  // payroll of millions of loans needs more than the usual soft limit of 1024 descriptors.
  if (pages_.empty()) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
      limit.rlim_cur = limit.rlim_max;
      setrlimit(RLIMIT_NOFILE, &limit);  // the limit as it was, when it cannot be raised
    }
  }
  pages_.push_back(open_run_output(report_page_path(path_, pages_.size() + 1), notes_));
  return *pages_.back();
}

std::string ReportFiles::main_link() const { return file_name(path_); }

std::string ReportFiles::page_link(std::size_t page) const { return file_name(report_page_path(path_, page)); }

std::vector<RunOutput*> ReportFiles::all() {
  std::vector<RunOutput*> outputs;
  for (auto& page : pages_) outputs.push_back(page.get());
  outputs.push_back(main_.get());
  return outputs;
}

}  // namespace cuopr::refhost
