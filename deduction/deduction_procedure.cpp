// The spine of the calculation. The installment is MSP:Cuota itself when "MSP:BaseDev" is "S";
// otherwise it is a percentage of HSL:Base (a MSP:Cuota above 100.0 counts in hundredths of a
// percent), corrected by the interest step, the installment type, the balance and the loan's
// movements. NOTE: the balance is fetched again after the interest steps and replaces theirs.
#include "deduction/deduction_procedure.h"

#include "deduction/steps.h"
#include "deduction/working_state.h"
#include "host/host_routines.h"
#include "trace/trace.h"

namespace cuopr {
namespace {

bool is_s(std::string_view base_dev) { return equals_upper_clipped(base_dev, "S"); }

void add_row(const cuopr_host_api& host, std::string_view concept_code, double amount) {
  const TabNEntry entry = tab_n_entry(host);
  entry.set_TN_Cpto(concept_code);
  entry.set_TN_Valor(amount);
  tab_n_append(host);
}

// The trace lines are written out of line: a line's 1500 characters would otherwise take
// their room on the stack of every call, trace on or off.
[[gnu::noinline]] void write_start_line(const WorkingState& s) {
  const MspRecord msp = current_msp(s.host);
  TraceLine line;
  line.text(" INICIA CUOPR EMPLEADO ").text(msp.EMPLEADO()).text(" N_PRESTAMO ").text(msp.N_PRESTAMO());
  line.text(" MSP:Cuota ").real(msp.Cuota()).text(" MSP:BaseDev ").text(s.BaseDev.view());
  line.text(" CMP:CPTO_K ").text(current_cmp(s.host).CPTO_K());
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

[[gnu::noinline]] void write_base_line(const WorkingState& s) {
  TraceLine line;
  line.text(" CuotaK$ ").real(s.CuotaK);
  trace_append(s.host, line);
}

void base_installment(WorkingState& s) {
  const MspRecord msp = current_msp(s.host);
  const double cuota = msp.Cuota();
  const double base = current_hsl(s.host).Base();
  s.CuotaK = cuota > 100.0 ? (base * cuota) / 10000.0 : (base * cuota) / 100.0;
  if (is_s(s.BaseDev.view())) s.CuotaK = cuota;
  if (s.tracing()) write_base_line(s);
}

void read_capital_variables(WorkingState& s) {
  const std::string_view cpto_k = current_cmp(s.host).CPTO_K();
  std::array<char, 5> answer;
  s.BaseDev.store(VARCPTGEN(s.host, cpto_k, "MSP:BaseDev", answer));
  s.Debug.store(VARCPTGEN(s.host, cpto_k, "MSP:Debug", answer));
}

void run_loan_class_step(WorkingState& s) {
  s.Interes = 0.0;
  const std::string_view clase = clip(current_msp(s.host).Clase());
  if (clase == "A" || clase == "V") interest_method_selection(s);
  if (clase == "P") class_p_charge(s);
}

void cap_by_balance(WorkingState& s) {
  if (!(s.CuotaK > 0.0)) {
    s.Interes = s.Interes + s.Cuota;
    s.CuotaK = 0.0;
  }
  const std::string_view cpto_k = current_cmp(s.host).CPTO_K();
  s.SldTtl = O_SLDMSP(s.host, current_msp(s.host).N_PRESTAMO(), cpto_k);
  if (!is_s(s.BaseDev.view()) && s.SldTtl < s.CuotaK) s.CuotaK = s.SldTtl;
  if (s.tracing()) write_capital_line(s, " CMP:Cpto_K ", cpto_k);
}

// Returns false when the user chose to end the program during the movement total.
bool capital_part(WorkingState& s) {
  if (is_blank(current_cmp(s.host).CPTO_K())) return true;
  s.TotLib = 0.0;
  loan_movement_total(s);
  if (s.program_ending) return false;
  if (!is_s(s.BaseDev.view()) && s.TotLib > s.SldTtl - s.CuotaK) s.CuotaK = s.SldTtl - s.TotLib;
  const std::string_view cpto_k = current_cmp(s.host).CPTO_K();
  if (s.tracing()) write_capital_line(s, " 2. CMP:Cpto_K ", cpto_k);
  if (s.CuotaK > 0.0) add_row(s.host, cpto_k, s.CuotaK);
  return true;
}

void charge_part(WorkingState& s) {
  s.CargoAd = 0.0;
  const std::string_view cpto_a = current_cmp(s.host).CPTO_A();
  if (is_blank(cpto_a) || !(current_msp(s.host).Porc_Cargo() > 0.0)) return;
  additional_charge(s);
  if (s.CargoAd > 0.0) add_row(s.host, cpto_a, s.CargoAd);
}

}  // namespace

void run_deduction_procedure(const cuopr_host_api& host) {
  WorkingState state(host);
  if (O_CNSHSL(host) != 0) return;

  read_capital_variables(state);
  if (state.tracing()) write_start_line(state);
  base_installment(state);
  run_loan_class_step(state);
  if (state.tracing()) write_installment_line(state, " Antes vertipocuota CuotaK$ ");
  installment_type_adjustment(state);
  if (state.tracing()) write_installment_line(state, " Despues vertipocuota CuotaK$ ");
  cap_by_balance(state);
  if (!capital_part(state)) return;
  if (state.Interes > 0.0) add_row(host, current_cmp(host).CPTO_I(), state.Interes);
  charge_part(state);
}

}  // namespace cuopr
