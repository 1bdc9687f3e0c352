// Additional charge: MSP:Porc_Cargo percent of MSP:Valor, prorated over the period's days that
// count and scaled by TNM:Factor over TNM:Divisor × 1000, for a loan above CMP:Valor_Min with
// a positive balance. NOTE: a zero divisor makes no charge, so no infinite or NaN amount can
// reach the result queue from here.
#include "deduction/period_days.h"
#include "deduction/steps.h"
#include "host/host_routines.h"

namespace cuopr {

template <Noting noting>
void additional_charge(WorkingState& s) {
  const StepNotes<noting> note(s.host, "additional_charge");
  const MspRecord msp = current_msp(s.host);
  const CmpRecord cmp = current_cmp(s.host);
  const double minimum = cmp.Valor_Min();
  note.real("CMP:Valor_Min", minimum);
  const double valor = msp.Valor();
  note.real("MSP:Valor", valor);
  if (!note.decided("above_minimum", minimum < valor)) return;
  const TnmRecord tnm = current_tnm(s.host);
  InterestDetails& d = *s.DetInt;

  const CprRecord cpr = current_cpr(s.host);
  d.Dias = period_days(cpr.F_Ini(), cpr.F_Fin(), tnm, note);
  const std::string_view cpto_k = cmp.CPTO_K();
  s.SldTtl = O_SLDMSP(s.host, msp.N_PRESTAMO(), cpto_k);
  note.balance(cpto_k, s.SldTtl);
  if (!note.decided("positive_balance", s.SldTtl > 0.0)) return;

  const double factor = tnm.Factor();
  note.real("TNM:Factor", factor);
  const double numerator = ((msp.Porc_Cargo() / 100.0) * msp.Valor()) * static_cast<double>(d.Dias) * factor;
  note.real("numerator", numerator);
  const double divisor = tnm.Divisor();
  note.real("TNM:Divisor", divisor);
  const double denominator = divisor * 1000.0;
  note.real("denominator", denominator);
  if (note.decided("zero_divisor", denominator == 0.0)) return;
  s.CargoAd = numerator / denominator;
  note.real("CargoAd$", s.CargoAd);
}

template void additional_charge<Noting::off>(WorkingState&);
template void additional_charge<Noting::on>(WorkingState&);

}  // namespace cuopr
