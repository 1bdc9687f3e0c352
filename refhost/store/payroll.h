// A payroll period as the liquidation runs it: the period with its payroll type, and every
// loan to liquidate with its concept set, each already placed in the byte layout of the
// record that the module reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cuopr/host_api.h"
#include "refhost/store/money_settings.h"
#include "refhost/text/concept_names.h"

namespace cuopr::refhost {

struct ConceptSet {
  std::string key;  // MSP.CMP / CMP.CMP
  std::array<std::uint8_t, CUOPR_CMP_SIZE> cmp{};
};

inline constexpr std::size_t kNoConceptSet = SIZE_MAX;

struct Loan {
  std::string employee;                     // MSP.EMPLEADO, as stored
  std::string number;                       // MSP.N_PRESTAMO, as stored
  std::size_t concept_set = kNoConceptSet;  // index into Payroll::concept_sets
  std::array<std::uint8_t, CUOPR_MSP_SIZE> msp{};
};

struct Period {
  std::string id;            // CPR.PERIODO
  std::string payroll_type;  // CPR.TNM
  std::array<std::uint8_t, CUOPR_CPR_SIZE> cpr{};
  std::array<std::uint8_t, CUOPR_TNM_SIZE> tnm{};
};

struct Payroll {
  Period period;
  std::vector<ConceptSet> concept_sets;
  std::vector<Loan> loans;     // in the order EMPLEADO, N_PRESTAMO
  MoneySettings money;         // HOST_SETTINGS: the minor unit that the rows are paid in
  ConceptNames concept_names;  // CONCEPTS: what a person reads for a concept's code
};

// "EMPLEADO 'E01', N_PRESTAMO 'L-7'": how messages name a loan.
std::string loan_name(const Loan& loan);

}  // namespace cuopr::refhost
