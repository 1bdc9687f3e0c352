// Interest method selection for loans of class "A" and "V". The method "MSP:TpCalcInt" of the
// interest concept (the system variable when it is blank) chooses the normal interest for
// "N" and the elapsed-days interest for anything else; "MSP:DebugInt" of the same concept
// replaces the trace switch for the rest of the call. A blank interest concept skips it all.
#include <array>

#include "deduction/steps.h"
#include "host/host_routines.h"
#include "trace/trace.h"

namespace cuopr {
namespace {

[[gnu::noinline]] void write_method_line(const WorkingState& s) {
  TraceLine line;
  line.text(" MSP:EMPLEADO ").text(current_msp(s.host).EMPLEADO()).text(" LOC:TpCalcInt ");
  line.text(s.TpCalcInt.view());
  trace_append(s.host, line);
}

}  // namespace

template <Noting noting>
void interest_method_selection(WorkingState& s) {
  const StepNotes<noting> note(s.host, "interest_method");
  const std::string_view cpto_i = current_cmp(s.host).CPTO_I();
  if (!note.decided("interest_concept", !is_blank(cpto_i))) return;

  std::array<char, 5> answer;
  s.TpCalcInt.store(VARCPTGEN(s.host, cpto_i, "MSP:TpCalcInt", answer));
  note.setting("MSP:TpCalcInt", cpto_i, s.TpCalcInt.view());
  if (note.decided("system_setting", is_blank(s.TpCalcInt.view()))) {
    static constexpr std::string_view kDefault = "N";
    s.TpCalcInt.store(LEERVSV(s.host, "MSP:TpCalcInt", "Tipo de Calculo De Interses N-Normal , D-Dias", "Afanumerica",
                              kDefault, answer));
    note.text("system_default", kDefault);
  }
  note.text("LOC:TpCalcInt", s.TpCalcInt.view());
  s.Debug.store(VARCPTGEN(s.host, cpto_i, "MSP:DebugInt", answer));
  note.setting("MSP:DebugInt", cpto_i, s.Debug.view());

  if (s.tracing()) write_method_line(s);

  if (note.decided("normal_method", equals_upper_clipped(s.TpCalcInt.view(), "N")))
    normal_interest<noting>(s);
  else
    elapsed_days_interest<noting>(s);
}

template void interest_method_selection<Noting::off>(WorkingState&);
template void interest_method_selection<Noting::on>(WorkingState&);

}  // namespace cuopr
