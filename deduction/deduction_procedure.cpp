// The spine of the calculation. The installment is MSP:Cuota itself when "MSP:BaseDev" is "S";
// otherwise it is a percentage of HSL:Base (a MSP:Cuota above 100.0 counts in hundredths of a
// percent), corrected by the interest step, the installment type, the balance and the loan's
// movements. NOTE: the balance is fetched again after the interest steps and replaces theirs.
// The procedure's own part works on the records that the call found, and checked, when it
// started; each step routine looks its records up afresh when it starts.
#include "deduction/deduction_procedure.h"

#include <new>
#include <optional>

#include "deduction/steps.h"
#include "deduction/working_state.h"
#include "host/host_routines.h"
#include "trace/trace.h"

namespace cuopr {
namespace {

// MSP:BaseDev "S": the installment is MSP:Cuota itself, and no balance or movement caps it.
bool installment_is_cuota(const FixedText<5>& base_dev) { return base_dev.equals_upper_clipped("S"); }

void add_row(const cuopr_host_api& host, const TabNEntry& entry, std::string_view concept_code, double amount) {
  entry.set_TN_Cpto(concept_code);
  entry.set_TN_Valor(amount);
  tab_n_append(host);
}

// The trace lines are written out of line: a line's 1500 characters would otherwise take
// their room on the stack of every call, trace on or off.
[[gnu::noinline]] void write_start_line(const WorkingState& s, const MspRecord& msp, std::string_view cpto_k) {
  TraceLine line;
  line.text(" INICIA CUOPR EMPLEADO ").text(msp.EMPLEADO()).text(" N_PRESTAMO ").text(msp.N_PRESTAMO());
  line.text(" MSP:Cuota ").real(msp.Cuota()).text(" MSP:BaseDev ").text(s.BaseDev.view());
  line.text(" CMP:CPTO_K ").text(cpto_k);
  trace_append(s.host, line);
}

[[gnu::noinline]] void write_base_line(const WorkingState& s) {
  TraceLine line;
  line.text(" CuotaK$ ").real(s.CuotaK);
  trace_append(s.host, line);
}

[[gnu::noinline]] void write_installment_line(const WorkingState& s, std::string_view label) {
  TraceLine line;
  line.text(label).real(s.CuotaK).text(" Cuota$ ").real(s.Cuota);
  trace_append(s.host, line);
}

[[gnu::noinline]] void write_capital_line(const WorkingState& s, std::string_view label, std::string_view cpto_k) {
  TraceLine line;
  line.text(label).text(cpto_k).text(" CuotaK$ ").real(s.CuotaK);
  line.text(" SldTtl$ ").real(s.SldTtl);
  trace_append(s.host, line);
}

// The capital concept's variables, the base installment, and the interest or class-P step
// that the loan's class calls for.
void base_installment_and_interest(WorkingState& s, const CallRecords& records) {
  const CmpRecord cmp = records.cmp;
  const MspRecord msp = records.msp;
  const std::string_view cpto_k = cmp.CPTO_K();
  std::array<char, 5> answer;
  s.BaseDev.store(VARCPTGEN(s.host, cpto_k, "MSP:BaseDev", answer));
  s.Debug.store(VARCPTGEN(s.host, cpto_k, "MSP:Debug", answer));
  if (s.tracing()) write_start_line(s, msp, cpto_k);

  const double cuota = msp.Cuota();
  const double base = records.hsl.Base();
  s.CuotaK = cuota > 100.0 ? (base * cuota) / 10000.0 : (base * cuota) / 100.0;
  if (installment_is_cuota(s.BaseDev)) s.CuotaK = cuota;
  if (s.tracing()) write_base_line(s);

  s.Interes = 0.0;
  const std::string_view clase = clip(msp.Clase());
  const bool class_p = clase == "P";  // the class stays as it is through the interest step
  if (clase == "A" || clase == "V") interest_method_selection(s);
  if (class_p) class_p_charge(s);
}

// The not-positive rule and the balance cap. Returns true when the loan has a capital
// concept, whose movements are then totalled.
bool cap_by_balance_and_find_capital_concept(WorkingState& s, const CallRecords& records) {
  if (!(s.CuotaK > 0.0)) {
    s.Interes = s.Interes + s.Cuota;
    s.CuotaK = 0.0;
  }
  const std::string_view cpto_k = records.cmp.CPTO_K();
  s.SldTtl = O_SLDMSP(s.host, records.msp.N_PRESTAMO(), cpto_k);
  if (!installment_is_cuota(s.BaseDev) && s.SldTtl < s.CuotaK) s.CuotaK = s.SldTtl;
  if (s.tracing()) write_capital_line(s, " CMP:Cpto_K ", cpto_k);
  return !is_blank(cpto_k);
}

// The movement cap, the rows of capital and interest, and the additional-charge step with its
// row.
void add_rows_and_additional_charge(WorkingState& s, const CallRecords& records, bool capital_part) {
  const CmpRecord cmp = records.cmp;
  const TabNEntry entry = records.tab_n;
  if (capital_part) {
    if (!installment_is_cuota(s.BaseDev) && s.TotLib > s.SldTtl - s.CuotaK) s.CuotaK = s.SldTtl - s.TotLib;
    const std::string_view cpto_k = cmp.CPTO_K();
    if (s.tracing()) write_capital_line(s, " 2. CMP:Cpto_K ", cpto_k);
    if (s.CuotaK > 0.0) add_row(s.host, entry, cpto_k, s.CuotaK);
  }
  if (s.Interes > 0.0) add_row(s.host, entry, cmp.CPTO_I(), s.Interes);

  s.CargoAd = 0.0;
  if (is_blank(cmp.CPTO_A()) || !(records.msp.Porc_Cargo() > 0.0)) return;
  additional_charge(s);
  if (s.CargoAd > 0.0) add_row(s.host, entry, cmp.CPTO_A(), s.CargoAd);
}

}  // namespace

bool run_deduction_procedure(const cuopr_host_api& host, const CallRecords& records) {
  std::optional<WorkingState> working_state;
  try {
    working_state.emplace(host);
  } catch (const std::bad_alloc&) {
    return false;
  }
  WorkingState& state = *working_state;
  if (O_CNSHSL(host) != 0) return true;

  base_installment_and_interest(state, records);
  if (state.tracing()) write_installment_line(state, " Antes vertipocuota CuotaK$ ");
  installment_type_adjustment(state);
  if (state.tracing()) write_installment_line(state, " Despues vertipocuota CuotaK$ ");
  const bool capital_part = cap_by_balance_and_find_capital_concept(state, records);
  if (capital_part) {
    state.TotLib = 0.0;
    loan_movement_total(state);
    if (state.program_ending) return true;
  }
  add_rows_and_additional_charge(state, records, capital_part);
  return true;
}

}  // namespace cuopr
