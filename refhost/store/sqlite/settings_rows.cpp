// The routines answer the settings from memory, read once from VARIABLES and SYSTEM_VARIABLES
// and keyed by their texts as stored: of two rows with one key the last would answer without
// a word. The variables are those that the module asks for (docs/schema.md).
#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "host/host_records.h"
#include "refhost/store/sqlite/payroll_reader.h"
#include "refhost/store/sqlite/row_check.h"
#include "refhost/text/sql_quote.h"

namespace cuopr::refhost {
namespace {

constexpr std::string_view kCapitalVariables[] = {"MSP:BaseDev", "MSP:Debug"};
constexpr std::string_view kInterestVariables[] = {"MSP:TipoCuota", "MSP:TpCalcInt", "MSP:DebugInt"};
constexpr std::string_view kSystemVariable = "MSP:TpCalcInt";

using VariableKey = std::pair<std::string, std::string>;  // CONCEPTO, NOMBRE

// The module clips a concept code before it asks for the concept's variables.
std::string concept_code(const ConceptSet& set, TextField field) {
  const RecordBytes r{const_cast<std::uint8_t*>(set.cmp.data()), CUOPR_CMP_SIZE};
  return std::string(clip(text_of(r, field)));
}

// The concept sets whose loans read each variable (every concept set of the payroll is some
// loan's). The loans themselves are looked for only when a variable has two rows.
std::map<VariableKey, std::vector<std::size_t>> variable_readers(const Payroll& p) {
  std::map<VariableKey, std::vector<std::size_t>> readers;
  for (std::size_t k = 0; k < p.concept_sets.size(); ++k) {
    for (const auto name : kCapitalVariables)
      readers[{concept_code(p.concept_sets[k], cmp::CPTO_K), std::string(name)}].push_back(k);
    for (const auto name : kInterestVariables)
      readers[{concept_code(p.concept_sets[k], cmp::CPTO_I), std::string(name)}].push_back(k);
  }
  return readers;
}

std::vector<std::size_t> loans_of(const Payroll& p, const std::vector<std::size_t>& concept_sets) {
  std::vector<std::size_t> loans;
  for (std::size_t i = 0; i < p.loans.size(); ++i)
    if (std::find(concept_sets.begin(), concept_sets.end(), p.loans[i].concept_set) != concept_sets.end())
      loans.push_back(i);
  return loans;
}

}  // namespace

void check_settings_rows(Database& db, const Payroll& p, std::vector<DataFault>& faults) {
  if (p.loans.empty()) return;
  const auto readers = variable_readers(p);
  std::map<VariableKey, std::size_t> rows;
  Statement variables(db.handle(), "SELECT CONCEPTO, NOMBRE FROM VARIABLES");
  while (variables.step()) {
    VariableKey key{std::string(column_text(variables.get(), 0)), std::string(column_text(variables.get(), 1))};
    if (readers.count(key) != 0) ++rows[std::move(key)];
  }
  for (const auto& [key, count] : rows)
    if (count > 1)
      faults.push_back({"VARIABLES", "CONCEPTO " + sql_quoted(key.first) + ", NOMBRE " + sql_quoted(key.second),
                        "CONCEPTO, NOMBRE", sql_quoted(key.first) + ", " + sql_quoted(key.second),
                        rows_with_one_key(count), false, loans_of(p, readers.at(key))});

  // Every loan may ask for the system variable: its faults bar the whole run.
  const std::string key = "NOMBRE " + sql_quoted(kSystemVariable);
  std::size_t count = 0;
  Statement system(db.handle(), "SELECT NOMBRE, VALOR FROM SYSTEM_VARIABLES");
  while (system.step()) {
    if (column_text(system.get(), 0) != kSystemVariable) continue;
    ++count;
    RowCheck row(
        system.get(),
        [&key](DataFault& f) {
          f.table = "SYSTEM_VARIABLES";
          f.key = key;
          f.bars_whole_run = true;
        },
        faults);
    if (sqlite3_column_type(system.get(), 1) == SQLITE_NULL) row.fault(1, "VALOR", "NULL, not a text");
  }
  if (count > 1)
    faults.push_back(
        {"SYSTEM_VARIABLES", key, "NOMBRE", sql_quoted(kSystemVariable), rows_with_one_key(count), true, {}});
}

}  // namespace cuopr::refhost
