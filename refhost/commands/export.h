// cuopr-host export: a committed period for a spreadsheet (refhost/outputs/period_export.h),
// written to a file that is put in place whole or not at all.
#pragma once

#include <optional>
#include <string>

namespace cuopr::refhost {

enum class ExportFormat { csv, xlsx };

struct ExportOptions {
  std::string location;
  std::string period;
  std::optional<std::string> compare;  // another committed period, whose totals stand beside
  ExportFormat format = ExportFormat::csv;
  std::string out_path;
};

// Messages go to standard error; the exit status (exit_status.h).
int export_period(const ExportOptions& options);

}  // namespace cuopr::refhost
