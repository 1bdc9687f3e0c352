// Additional charge: MSP:Porc_Cargo percent of MSP:Valor, prorated over the period's days that
// count and scaled by TNM:Factor over TNM:Divisor × 1000, for a loan above CMP:Valor_Min with
// a positive balance. NOTE: a zero divisor makes no charge, so no infinite or NaN amount can
// reach the result queue from here.
#include "deduction/period_days.h"
#include "deduction/steps.h"
#include "host/host_routines.h"

namespace cuopr {

void additional_charge(WorkingState& s) {
  const MspRecord msp = current_msp(s.host);
  const CmpRecord cmp = current_cmp(s.host);
  if (!(cmp.Valor_Min() < msp.Valor())) return;
  const TnmRecord tnm = current_tnm(s.host);
  InterestDetails& d = *s.DetInt;

  const CprRecord cpr = current_cpr(s.host);
  d.Dias = period_days(cpr.F_Ini(), cpr.F_Fin(), tnm);
  s.SldTtl = O_SLDMSP(s.host, msp.N_PRESTAMO(), cmp.CPTO_K());
  if (!(s.SldTtl > 0.0)) return;

  const double numerator = ((msp.Porc_Cargo() / 100.0) * msp.Valor()) * static_cast<double>(d.Dias) * tnm.Factor();
  const double denominator = tnm.Divisor() * 1000.0;
  if (denominator == 0.0) return;
  s.CargoAd = numerator / denominator;
}

}  // namespace cuopr
