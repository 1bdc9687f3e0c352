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
#include "notes/step_notes.h"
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

// The loan as the call found it, for the notes alone.
void note_the_loan(const StepNotes<Noting::on>& note, const CallRecords& records) {
  note.text("MSP:EMPLEADO", records.msp.EMPLEADO());
  note.text("MSP:N_PRESTAMO", records.msp.N_PRESTAMO());
  note.text("CMP:CPTO_K", records.cmp.CPTO_K());
  note.text("CMP:CPTO_I", records.cmp.CPTO_I());
  note.text("CMP:CPTO_A", records.cmp.CPTO_A());
  note.day("CPR:F_Ini", records.cpr.F_Ini());
  note.day("CPR:F_Fin", records.cpr.F_Fin());
}

// The capital concept's variables, the base installment, and the interest or class-P step
// that the loan's class calls for.
template <Noting noting>
void base_installment_and_interest(WorkingState& s, const CallRecords& records) {
  const CmpRecord cmp = records.cmp;
  const MspRecord msp = records.msp;
  const std::string_view cpto_k = cmp.CPTO_K();
  const StepNotes<noting> note(s.host, "base_installment");
  std::array<char, 5> answer;
  s.BaseDev.store(VARCPTGEN(s.host, cpto_k, "MSP:BaseDev", answer));
  note.setting("MSP:BaseDev", cpto_k, s.BaseDev.view());
  s.Debug.store(VARCPTGEN(s.host, cpto_k, "MSP:Debug", answer));
  note.setting("MSP:Debug", cpto_k, s.Debug.view());
  const double cuota = msp.Cuota();
  note.real("MSP:Cuota", cuota);
  if (s.tracing()) write_start_line(s, msp, cpto_k);

  const double base = records.hsl.Base();
  note.real("HSL:Base", base);
  s.CuotaK = note.decided("hundredths", cuota > 100.0) ? (base * cuota) / 10000.0 : (base * cuota) / 100.0;
  note.real("percentage_installment", s.CuotaK);
  if (note.decided("installment_is_cuota", installment_is_cuota(s.BaseDev))) s.CuotaK = cuota;
  note.real("CuotaK$", s.CuotaK);
  if (s.tracing()) write_base_line(s);

  s.Interes = 0.0;
  const StepNotes<noting> class_note(s.host, "loan_class");
  if constexpr (noting == Noting::on) class_note.text("MSP:Clase", msp.Clase());
  const std::string_view clase = clip(msp.Clase());
  const bool interest_class = class_note.decided("interest_class", clase == "A" || clase == "V");
  // Decided before the interest step runs: the class stays as it is through it.
  const bool class_p = class_note.decided("class_p", clase == "P");
  if (interest_class) interest_method_selection<noting>(s);
  if (class_p) class_p_charge<noting>(s);
}

// The not-positive rule and the balance cap. Returns true when the loan has a capital
// concept, whose movements are then totalled.
template <Noting noting>
bool cap_by_balance_and_find_capital_concept(WorkingState& s, const CallRecords& records) {
  const StepNotes<noting> not_positive(s.host, "not_positive");
  if (not_positive.decided("not_positive", !(s.CuotaK > 0.0))) {
    not_positive.real("Cuota$", s.Cuota);
    s.Interes = s.Interes + s.Cuota;
    s.CuotaK = 0.0;
    not_positive.real("Interes$", s.Interes);
    not_positive.real("CuotaK$", s.CuotaK);
  }
  const StepNotes<noting> note(s.host, "balance_cap");
  const std::string_view cpto_k = records.cmp.CPTO_K();
  s.SldTtl = O_SLDMSP(s.host, records.msp.N_PRESTAMO(), cpto_k);
  note.balance(cpto_k, s.SldTtl);
  note.real("SldTtl$", s.SldTtl);
  if (note.decided("balance_cap", !installment_is_cuota(s.BaseDev) && s.SldTtl < s.CuotaK)) s.CuotaK = s.SldTtl;
  note.real("CuotaK$", s.CuotaK);
  if (s.tracing()) write_capital_line(s, " CMP:Cpto_K ", cpto_k);
  return StepNotes<noting>(s.host, "movements").decided("capital_concept", !is_blank(cpto_k));
}

// The movement cap, the rows of capital and interest, and the additional-charge step with its
// row.
template <Noting noting>
void add_rows_and_additional_charge(WorkingState& s, const CallRecords& records, bool capital_part) {
  const CmpRecord cmp = records.cmp;
  const TabNEntry entry = records.tab_n;
  const StepNotes<noting> rows(s.host, "rows");
  if (capital_part) {
    const StepNotes<noting> cap(s.host, "movement_cap");
    cap.real("SldTtl$", s.SldTtl);
    cap.real("TotLib$", s.TotLib);
    cap.real("balance_less_installment", s.SldTtl - s.CuotaK);
    if (cap.decided("movement_cap", !installment_is_cuota(s.BaseDev) && s.TotLib > s.SldTtl - s.CuotaK))
      s.CuotaK = s.SldTtl - s.TotLib;
    cap.real("CuotaK$", s.CuotaK);
    const std::string_view cpto_k = cmp.CPTO_K();
    if (s.tracing()) write_capital_line(s, " 2. CMP:Cpto_K ", cpto_k);
    if (rows.decided_for("capital_row", cpto_k, s.CuotaK > 0.0)) add_row(s.host, entry, cpto_k, s.CuotaK);
  }
  const std::string_view cpto_i = cmp.CPTO_I();
  if (rows.decided_for("interest_row", cpto_i, s.Interes > 0.0)) add_row(s.host, entry, cpto_i, s.Interes);

  s.CargoAd = 0.0;
  const StepNotes<noting> charge(s.host, "additional_charge");
  if (!charge.decided("charge_concept", !is_blank(cmp.CPTO_A()))) return;
  const double rate = records.msp.Porc_Cargo();
  charge.real("MSP:Porc_Cargo", rate);
  if (!charge.decided("charge_rate", rate > 0.0)) return;
  additional_charge<noting>(s);
  const std::string_view cpto_a = cmp.CPTO_A();
  if (rows.decided_for("charge_row", cpto_a, s.CargoAd > 0.0)) add_row(s.host, entry, cpto_a, s.CargoAd);
}

template <Noting noting>
bool run(const cuopr_host_api& host, const CallRecords& records) {
  std::optional<WorkingState> working_state;
  try {
    working_state.emplace(host);
  } catch (const std::bad_alloc&) {
    return false;
  }
  WorkingState& state = *working_state;
  const StepNotes<noting> start(host, "start");
  if constexpr (noting == Noting::on) note_the_loan(start, records);
  if (!start.decided("salary_record", O_CNSHSL(host) == 0)) return true;

  base_installment_and_interest<noting>(state, records);
  if (state.tracing()) write_installment_line(state, " Antes vertipocuota CuotaK$ ");
  installment_type_adjustment<noting>(state);
  if (state.tracing()) write_installment_line(state, " Despues vertipocuota CuotaK$ ");
  const bool capital_part = cap_by_balance_and_find_capital_concept<noting>(state, records);
  if (capital_part) {
    state.TotLib = 0.0;
    loan_movement_total<noting>(state);
    if (state.program_ending) return true;
  }
  add_rows_and_additional_charge<noting>(state, records, capital_part);
  return true;
}

}  // namespace

bool run_deduction_procedure(const cuopr_host_api& host, const CallRecords& records) {
  if (host_takes_notes(host)) [[unlikely]]
    return run<Noting::on>(host, records);
  return run<Noting::off>(host, records);
}

}  // namespace cuopr
