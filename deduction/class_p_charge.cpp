// Class-P charge: a percentage of HSL:Base (hundredths of a percent when MSP:Cuota is above
// 100.0) plus MSP:Valor_P, less MSP:Valor, kept between 0.0 and the percentage amount and
// limited last by the rounded balance, which may leave it at or below zero.
#include "deduction/arithmetic.h"
#include "deduction/rounded_balance.h"
#include "deduction/steps.h"
#include "host/host_routines.h"

namespace cuopr {

template <Noting noting>
void class_p_charge(WorkingState& s) {
  const StepNotes<noting> note(s.host, "class_p");
  const CmpRecord cmp = current_cmp(s.host);
  if (!note.decided("interest_concept", !is_blank(cmp.CPTO_I()))) return;
  const MspRecord msp = current_msp(s.host);
  InterestDetails& d = *s.DetInt;

  const double cuota = msp.Cuota();
  note.real("MSP:Cuota", cuota);
  const double base = current_hsl(s.host).Base();
  note.real("HSL:Base", base);
  d.CuotaPor = note.decided("hundredths", cuota > 100.0) ? base * cuota / 10000.0 : base * cuota / 100.0;
  note.real("CuotaPor$", d.CuotaPor);
  const double valor_p = msp.Valor_P();
  note.real("MSP:Valor_P", valor_p);
  const double valor = msp.Valor();
  note.real("MSP:Valor", valor);
  s.Interes = (valor_p + d.CuotaPor) - valor;
  note.real("unlimited_amount", s.Interes);
  if (note.decided("lower_limit", !(s.Interes > 0.0))) s.Interes = 0.0;
  if (note.decided("upper_limit", d.CuotaPor < s.Interes)) s.Interes = d.CuotaPor;

  s.SldTtl = rounded_balance(s.host, msp, cmp, note, s.SldTtl);
  if (note.decided("balance_limit", s.SldTtl <= s.Interes)) s.Interes = s.SldTtl;
  note.real("Interes$", s.Interes);
}

template void class_p_charge<Noting::off>(WorkingState&);
template void class_p_charge<Noting::on>(WorkingState&);

}  // namespace cuopr
