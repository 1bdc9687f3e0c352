// Installment type ("MSP:TipoCuota" of the interest concept). For the types blank, "S" and
// "A" the installment includes the interest, so the interest is taken out of it; the result
// may go negative, which the not-positive rule then turns into 0.0. With "S" in
// "MSP:BaseDev" the installment stays as it is.
#include <array>

#include "deduction/steps.h"
#include "host/host_routines.h"

namespace cuopr {

template <Noting noting>
void installment_type_adjustment(WorkingState& s) {
  const StepNotes<noting> note(s.host, "installment_type");
  const std::string_view cpto_i = current_cmp(s.host).CPTO_I();
  if (!note.decided("interest_concept", !is_blank(cpto_i))) return;
  std::array<char, 5> answer;
  s.TipoCuota.store(VARCPTGEN(s.host, cpto_i, "MSP:TipoCuota", answer));
  const std::string_view type = s.TipoCuota.view();
  note.setting("MSP:TipoCuota", cpto_i, type);
  if (!note.decided("includes_interest",
                    is_blank(type) || equals_upper_clipped(type, "S") || equals_upper_clipped(type, "A")))
    return;
  if (note.decided("interest_taken_out", !s.BaseDev.equals_upper_clipped("S"))) {
    note.real("Interes$", s.Interes);
    s.CuotaK = s.CuotaK - s.Interes;
    note.real("CuotaK$", s.CuotaK);
  }
}

template void installment_type_adjustment<Noting::off>(WorkingState&);
template void installment_type_adjustment<Noting::on>(WorkingState&);

}  // namespace cuopr
