// Normal interest (method "N"): the period's days at the yearly rate MSP:I over 360 days, or
// over the days of the calendar year of CPR:F_Fin for the basis "J", on the rounded balance.
// The installment is then capped at balance plus interest, and for class "V" the interest is
// lowered by what the same rate gives on the installment less the interest.
#include "deduction/arithmetic.h"
#include "deduction/period_days.h"
#include "deduction/rounded_balance.h"
#include "deduction/steps.h"
#include "host/host_routines.h"
#include "trace/trace.h"

namespace cuopr {
namespace {

[[gnu::noinline]] void write_interest_line(const WorkingState& s, const MspRecord& msp) {
  const InterestDetails& d = *s.DetInt;
  TraceLine line;
  line.text("Prestamo ").text(clip(msp.N_PRESTAMO())).text(" empleado ").text(clip(msp.EMPLEADO()));
  line.text(" MSP:I ").real(msp.I()).text(" DiaAno$ ").real(d.DiaAno).text(" DiaInt$ ").real(d.DiaInt);
  line.text(" PrcInt$ ").real(d.PrcInt).text(" SldTtl$ ").real(s.SldTtl);
  trace_append(s.host, line);
}

}  // namespace

template <Noting noting>
void normal_interest(WorkingState& s) {
  const StepNotes<noting> note(s.host, "normal_interest");
  const MspRecord msp = current_msp(s.host);
  const CmpRecord cmp = current_cmp(s.host);
  const CprRecord cpr = current_cpr(s.host);
  InterestDetails& d = *s.DetInt;

  const std::int32_t fin = cpr.F_Fin();
  d.Dias = period_days(cpr.F_Ini(), fin, current_tnm(s.host), note);
  d.DiaInt = static_cast<double>(d.Dias);
  note.real("DiaInt$", d.DiaInt);
  s.SldTtl = rounded_balance(s.host, msp, cmp, note, s.SldTtl);
  const std::string_view basis = msp.Base_Dias();
  note.text("MSP:Base_Dias", basis);
  d.DiaAno = note.decided("calendar_year", equals_clipped(basis, "J")) ? calendar_year_days(fin) : 360.0;
  note.real("DiaAno$", d.DiaAno);
  const double rate = msp.I();
  note.real("MSP:I", rate);
  d.PrcInt = ((rate / 100.0) / d.DiaAno) * d.DiaInt;
  note.real("PrcInt$", d.PrcInt);
  const double unrounded_interest = s.SldTtl * d.PrcInt;
  note.real("unrounded_interest", unrounded_interest);
  s.Interes = round_whole(unrounded_interest);
  note.real("rounded_interest", s.Interes);

  if (s.tracing()) write_interest_line(s, msp);

  if (note.decided("interest_floor", !(s.Interes > 0.0))) s.Interes = 0.0;
  note.real("balance_plus_interest", s.SldTtl + s.Interes);
  if (note.decided("installment_cap", s.SldTtl + s.Interes < s.CuotaK)) s.CuotaK = s.SldTtl + s.Interes;
  note.real("CuotaK$", s.CuotaK);
  if (note.decided("class_v_reduction", equals_clipped(msp.Clase(), "V") && s.CuotaK > 0.0)) {
    const double unrounded_reduction = (s.CuotaK - s.Interes) * d.PrcInt;
    note.real("unrounded_reduction", unrounded_reduction);
    const double reduction = round_whole(unrounded_reduction);
    note.real("reduction", reduction);
    s.Interes = s.Interes - reduction;
  }
  note.real("Interes$", s.Interes);
}

template void normal_interest<Noting::off>(WorkingState&);
template void normal_interest<Noting::on>(WorkingState&);

}  // namespace cuopr
