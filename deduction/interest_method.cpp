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

void interest_method_selection(WorkingState& s) {
  const std::string_view cpto_i = current_cmp(s.host).CPTO_I();
  if (is_blank(cpto_i)) return;

  std::array<char, 5> answer;
  s.TpCalcInt.store(VARCPTGEN(s.host, cpto_i, "MSP:TpCalcInt", answer));
  if (is_blank(s.TpCalcInt.view()))
    s.TpCalcInt.store(
        LEERVSV(s.host, "MSP:TpCalcInt", "Tipo de Calculo De Interses N-Normal , D-Dias", "Afanumerica", "N", answer));
  s.Debug.store(VARCPTGEN(s.host, cpto_i, "MSP:DebugInt", answer));

  if (s.tracing()) write_method_line(s);

  if (equals_upper_clipped(s.TpCalcInt.view(), "N"))
    normal_interest(s);
  else
    elapsed_days_interest(s);
}

}  // namespace cuopr
