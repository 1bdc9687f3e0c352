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

// The loans that read each variable.
std::map<VariableKey, std::vector<std::size_t>> variable_readers(const Payroll& p) {
  std::vector<std::vector<std::size_t>> loans_of_set(p.concept_sets.size());
  for (std::size_t i = 0; i < p.loans.size(); ++i)
    if (p.loans[i].concept_set != kNoConceptSet) loans_of_set[p.loans[i].concept_set].push_back(i);
  std::map<VariableKey, std::vector<std::size_t>> readers;
  auto add = [&](const std::string& code, std::string_view name, const std::vector<std::size_t>& loans) {
    auto& all = readers[{code, std::string(name)}];
    all.insert(all.end(), loans.begin(), loans.end());
  };
  for (std::size_t k = 0; k < p.concept_sets.size(); ++k) {
    if (loans_of_set[k].empty()) continue;
    for (const auto name : kCapitalVariables) add(concept_code(p.concept_sets[k], cmp::CPTO_K), name, loans_of_set[k]);
    for (const auto name : kInterestVariables) add(concept_code(p.concept_sets[k], cmp::CPTO_I), name, loans_of_set[k]);
  }
  for (auto& [key, loans] : readers) std::sort(loans.begin(), loans.end());
  return readers;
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
                        rows_with_one_key(count), false, readers.at(key)});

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
