// A case of the reference host: one call of CUOPR@F with the records that the host places,
// what the host routines answer, the rows of LIB and the user's answer at a stop prompt; and
// the outcome of that call. Both in the JSON form of the case format.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cuopr/host_api.h"
#include "refhost/session/host_session.h"
#include "refhost/session/queue_row.h"
#include "refhost/text/json_text.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {

// A case that cannot be read: the key path at fault and what is wrong with it. The message
// shows the path as messages show outside values (its keys are the case's own).
class CaseError : public std::runtime_error {
public:
  CaseError(std::string key, const std::string& problem)
      : std::runtime_error(key.empty() ? problem : shown_message(key, 4 * kShownBytes) + ": " + problem),
        key_(std::move(key)) {}
  const std::string& key() const { return key_; }

private:
  std::string key_;
};

struct NamedValue {
  std::string key;   // concept code (trailing blanks removed) or variable name
  std::string name;  // variable name, for per-concept variables
  std::optional<std::string> value;
};

struct LibRow {
  std::string EMPLEADO;
  std::string N_PRESTAMO;
  std::optional<std::string> FECHA;  // "YYYY-MM-DD", or none
  double Valor = 0.0;
  double Abono = 0.0;
  std::string Marca;
};

struct Case {
  Bytes msp = Bytes(CUOPR_MSP_SIZE);
  Bytes cmp = Bytes(CUOPR_CMP_SIZE);
  Bytes cpr = Bytes(CUOPR_CPR_SIZE);
  Bytes tnm = Bytes(CUOPR_TNM_SIZE);
  std::optional<double> salary_base = 0.0;                         // none: the employee has no salary record
  std::vector<NamedValue> variables;                               // key: concept, name: variable
  std::vector<NamedValue> system_variables;                        // key: variable
  std::vector<std::pair<std::string, double>> balances;            // concept (clipped), balance
  std::optional<std::vector<LibRow>> lib = std::vector<LibRow>{};  // none: no LIB table
  bool stop_answer_end = false;
  Bytes queue_entry = Bytes(CUOPR_TAB_N_SIZE);
  Bytes rru = Bytes(CUOPR_RRU_SIZE);
  std::vector<GivenRecordSize> record_sizes;
};

Case parse_case(const nlohmann::json& json);

struct Outcome {
  std::vector<QueueRow> rows;  // of the queue entries recorded
  RecordedCalls recorded;
  std::array<std::uint8_t, 4> f_ult_int{};
  std::int32_t per_i = 0;
  // The module's refusal of the call (cuopr_host_last_refusal): nothing else happened.
  std::int32_t refusal = CUOPR_REFUSAL_NONE;
};

nlohmann::ordered_json outcome_json(const Outcome& outcome);

// A DATE field: null when empty, "YYYY-MM-DD", or its four bytes when they form no date.
nlohmann::json date_json(const std::array<std::uint8_t, 4>& date);

}  // namespace cuopr::refhost
