// Normal interest (method "N"): the period's days at the yearly rate MSP:I over 360 days, or
// over the days of the calendar year of CPR:F_Fin for the basis "J", on the rounded balance.
// The installment is then capped at balance plus interest, and for class "V" the interest is
// lowered by what the same rate gives on the installment less the interest.
#include "deduction/arithmetic.h"
#include "deduction/period_days.h"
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

void normal_interest(WorkingState& s) {
  const MspRecord msp = current_msp(s.host);
  const CmpRecord cmp = current_cmp(s.host);
  const CprRecord cpr = current_cpr(s.host);
  InterestDetails& d = *s.DetInt;

  const std::int32_t fin = cpr.F_Fin();
  d.Dias = period_days(cpr.F_Ini(), fin, current_tnm(s.host));
  d.DiaInt = static_cast<double>(d.Dias);
  s.SldTtl = O_SLDMSP(s.host, msp.N_PRESTAMO(), cmp.CPTO_K());
  s.SldTtl = round_whole(s.SldTtl - cmp.AjusteSld());
  d.DiaAno = equals_clipped(msp.Base_Dias(), "J") ? calendar_year_days(fin) : 360.0;
  d.PrcInt = ((msp.I() / 100.0) / d.DiaAno) * d.DiaInt;
  s.Interes = round_whole(s.SldTtl * d.PrcInt);

  if (s.tracing()) write_interest_line(s, msp);

  if (!(s.Interes > 0.0)) s.Interes = 0.0;
  if (s.SldTtl + s.Interes < s.CuotaK) s.CuotaK = s.SldTtl + s.Interes;
  if (equals_clipped(msp.Clase(), "V") && s.CuotaK > 0.0)
    s.Interes = s.Interes - round_whole((s.CuotaK - s.Interes) * d.PrcInt);
}

}  // namespace cuopr
