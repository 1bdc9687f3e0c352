// Class-P charge: a percentage of HSL:Base (hundredths of a percent when MSP:Cuota is above
// 100.0) plus MSP:Valor_P, less MSP:Valor, kept between 0.0 and the percentage amount and
// limited last by the rounded balance, which may leave it at or below zero.
#include "deduction/arithmetic.h"
#include "deduction/steps.h"
#include "host/host_routines.h"

namespace cuopr {

void class_p_charge(WorkingState& s) {
  const CmpRecord cmp = current_cmp(s.host);
  if (is_blank(cmp.CPTO_I())) return;
  const MspRecord msp = current_msp(s.host);
  InterestDetails& d = *s.DetInt;

  const double cuota = msp.Cuota();
  const double base = current_hsl(s.host).Base();
  d.CuotaPor = cuota > 100.0 ? base * cuota / 10000.0 : base * cuota / 100.0;
  s.Interes = (msp.Valor_P() + d.CuotaPor) - msp.Valor();
  if (!(s.Interes > 0.0)) s.Interes = 0.0;
  if (d.CuotaPor < s.Interes) s.Interes = d.CuotaPor;

  s.SldTtl = O_SLDMSP(s.host, msp.N_PRESTAMO(), cmp.CPTO_K());
  s.SldTtl = round_whole(s.SldTtl - cmp.AjusteSld());
  if (s.SldTtl <= s.Interes) s.Interes = s.SldTtl;
}

}  // namespace cuopr
