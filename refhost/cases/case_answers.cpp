/*
 * Answers the session's requests by searching the lists of one case. lib_execute comes first: it
 * picks the matching rows of LIB into rows_ and rewinds next_, and lib_fetch then hands them out
 * one at a time. rows_ holds pointers into the case, so the case must outlive this object and its
 * LIB must not change between the two.
 */
#include "refhost/cases/case_answers.h"

#include <algorithm>

#include "host/host_records.h"
#include "refhost/session/lib_layout.h"

namespace cuopr::refhost {

std::optional<double> CaseAnswers::salary_base(std::string_view) { return case_.salary_base; }

// An unlisted variable and one listed with null both come back as an empty text.
std::string CaseAnswers::variable(std::string_view concept_code, std::string_view name) {
  std::string value;
  for (const auto& v : case_.variables)  // the last listing of a variable counts
    if (v.key == concept_code && v.name == name) value = v.value.value_or("");
  return value;
}

// Unlike variable, an unlisted name gives no value, which differs from an empty text.
std::optional<std::string> CaseAnswers::system_variable(std::string_view name) {
  std::optional<std::string> value;
  for (const auto& v : case_.system_variables)
    if (v.key == name) value = v.value;
  return value;
}

double CaseAnswers::balance(std::string_view, std::string_view, std::string_view concept_code) {
  double value = 0.0;
  for (const auto& [code, amount] : case_.balances)
    if (code == concept_code) value = amount;
  return value;
}

bool CaseAnswers::lib_execute(std::string_view, std::string& error, std::string& driver_error) {
  // Emptied before the check for a table, so that a fetch after a failed statement finds no rows
  // of an earlier one.
  rows_.clear();
  next_ = 0;
  if (!case_.lib) {
    error = "no such table: LIB";
    driver_error = "SQLite error 1: SQL logic error";
    return false;
  }
  const RecordBytes msp_record{thread_records().msp.data(), CUOPR_MSP_SIZE};
  const MspRecord msp{msp_record};
  for (const auto& row : *case_.lib)
    if (row.EMPLEADO == msp.EMPLEADO() && row.N_PRESTAMO == msp.N_PRESTAMO()) rows_.push_back(&row);
  // SQL orders NULL dates first; rows of one date keep the case's order.
  std::stable_sort(rows_.begin(), rows_.end(), [](const LibRow* a, const LibRow* b) { return a->FECHA < b->FECHA; });
  return true;
}

bool CaseAnswers::lib_fetch(std::uint8_t* buffer, std::uint32_t size) {
  if (next_ >= rows_.size()) return false;
  const LibRow& row = *rows_[next_++];
  // A row without a date is placed with an empty date text.
  place_lib_row({row.EMPLEADO, row.N_PRESTAMO, row.FECHA.value_or(""), row.Valor, row.Abono, row.Marca}, buffer, size);
  return true;
}

}  // namespace cuopr::refhost
