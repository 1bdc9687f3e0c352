// Host routines that answer straight from a case held in memory, without a database: the
// stand-in where SQLite is not at hand (the Windows test host) and where the cost of the host
// must not count (benchmarks). LIB answers the case's rows of the current employee and loan
// in FECHA order, rows of one date in the order of the case; the statement text is recorded
// by the session but not run. A case without a LIB table fails every statement as SQLite
// does for a missing table.
#pragma once

#include <vector>

#include "refhost/cases/case_file.h"
#include "refhost/session/host_session.h"

namespace cuopr::refhost {

class CaseAnswers : public HostAnswers {
public:
  explicit CaseAnswers(const Case& c) : case_(c) {}
  std::optional<double> salary_base(std::string_view employee) override;
  std::string variable(std::string_view concept_code, std::string_view name) override;
  std::optional<std::string> system_variable(std::string_view name) override;
  double balance(std::string_view employee, std::string_view loan, std::string_view concept_code) override;
  bool lib_execute(std::string_view statement, std::string& error, std::string& driver_error) override;
  bool lib_fetch(std::uint8_t* lib_buffer, std::uint32_t size) override;

private:
  const Case& case_;
  std::vector<const LibRow*> rows_;
  std::size_t next_ = 0;
};

}  // namespace cuopr::refhost
