// What a report says about where its rows come from: the period, the run or the commits that
// gave them, the module, what was compared, and notes for the reader. The loans themselves go
// to the report one by one (report_builder.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "refhost/files/file_digest.h"
#include "refhost/store/run_record.h"

namespace cuopr::refhost {

struct ConceptSum {
  std::size_t rows = 0;
  double total = 0.0;           // added in loan order
  std::size_t rows_to_pay = 0;  // rows whose payable amount is not 0
  std::int64_t payable = 0;     // the rows' payable amounts in minor units, exact
};

struct ComparedPeriod {
  std::string id;
  std::map<std::string, ConceptSum> totals;  // by concept code, from RESULTS
};

struct ReportFacts {
  PeriodHeading period;  // texts as stored; the dates may be empty
  bool period_in_cpr = true;
  std::optional<std::string> employee;  // the run's or the commit's one employee
  bool from_this_run = true;            // the rows of the run that writes the report; else RESULTS
  bool committed = false;               // this run commits its rows (--commit)
  std::string liquidated_at;            // UTC: the end of this run, or the last commit
  FileDigest module;                    // this run's module, or the last commit's
  std::string module_version;           // as its file carries it; empty when none
  std::string host_version;             // of the program that writes the report
  std::vector<RunRecord> runs;          // the period's commits, in order (from RESULTS)
  std::size_t left_out = 0;             // loans left out for bad data (--skip-invalid)
  std::optional<ComparedPeriod> compared;
  std::vector<std::string> notes_html;  // for the reader, each already escaped
  std::string unexplained_html;         // why a loan may have no explanation, already escaped
  int decimals = 2;                     // of the minor unit that the payable amounts are in
};

}  // namespace cuopr::refhost
