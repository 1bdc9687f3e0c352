// Elapsed-days interest (every method but "N"). Interest is due once MSP:Per_I days have run
// from MSP:F_Ult_Int by the end of the period; a period that ends on 28 or 29 February is
// stretched to a 30th day for that test. Due interest runs from MSP:F_Ult_Int to the last day
// of the period that counts: calendar days over the calendar year for the basis "J", else
// 30-day months over 360 days. For class "V" the balance is first lowered by the installment.
// NOTE: an empty MSP:F_Ult_Int is filled from MSP:F_Prestamo and an empty MSP:Per_I from the
// period's days, in the host's MSP buffer; a loan that still has no last interest date after
// that owes no interest (counting from day number 0 would charge some two thousand years).
#include "deduction/arithmetic.h"
#include "deduction/period_days.h"
#include "deduction/rounded_balance.h"
#include "deduction/steps.h"
#include "host/host_routines.h"
#include "trace/trace.h"

namespace cuopr {
namespace {

[[gnu::noinline]] void write_not_due_line(const WorkingState& s, const MspRecord& msp, const CprRecord& cpr) {
  TraceLine line;
  line.text("Prestamo ").text(clip(msp.N_PRESTAMO())).text(" empleado ").text(clip(msp.EMPLEADO()));
  line.text(" Intereses No Generados ").text(" MSP:F_Ult_Int ").date(msp.F_Ult_Int());
  line.text(" + MSP:Per_I ").whole(msp.Per_I()).text(" Mayor que CPR:F_Fin ").date(cpr.F_Fin());
  line.text(" +  DiasExc# ").whole(s.DetInt->DiasExc);
  trace_append(s.host, line);
}

// (Y2 - Y1) × 360 + (M2 - M1) × 30 + (D2 - D1), days used as they are.
std::int32_t days_360(std::int32_t from, std::int32_t to) {
  const CivilDate a = civil_from_day_number(from);
  const CivilDate b = civil_from_day_number(to);
  const auto years = long_sub(static_cast<std::int32_t>(b.year), static_cast<std::int32_t>(a.year));
  const auto months = long_sub(static_cast<std::int32_t>(b.month), static_cast<std::int32_t>(a.month));
  const auto days = long_sub(static_cast<std::int32_t>(b.day), static_cast<std::int32_t>(a.day));
  return long_add(long_add(long_mul(years, 360), long_mul(months, 30)), days);
}

}  // namespace

template <Noting noting>
void elapsed_days_interest(WorkingState& s) {
  const StepNotes<noting> note(s.host, "elapsed_days_interest");
  const MspRecord msp = current_msp(s.host);
  const CmpRecord cmp = current_cmp(s.host);
  const CprRecord cpr = current_cpr(s.host);
  InterestDetails& d = *s.DetInt;

  const std::int32_t ini = cpr.F_Ini(), fin = cpr.F_Fin();
  d.Dias = period_days(ini, fin, current_tnm(s.host), note);
  if (note.decided("last_interest_date_filled", !(msp.F_Ult_Int() > 0))) {
    const std::int32_t loan_date = msp.F_Prestamo();
    note.day("MSP:F_Prestamo", loan_date);
    msp.set_F_Ult_Int(loan_date);
  }
  if (note.decided("interest_period_filled", msp.Per_I() == 0)) msp.set_Per_I(d.Dias);
  if constexpr (noting == Noting::on) note.whole("MSP:Per_I", msp.Per_I());

  s.SldTtl = rounded_balance(s.host, msp, cmp, note, d.SldInt);

  const CivilDate fin_civil = civil_from_day_number(fin);
  d.DiasExc = 0;
  if (fin_civil.month == 2 && fin_civil.day >= 28) d.DiasExc = 30 - static_cast<std::int32_t>(fin_civil.day);
  note.whole("DiasExc#", d.DiasExc);

  const std::int32_t last_interest = msp.F_Ult_Int();
  note.day("MSP:F_Ult_Int", last_interest);
  bool due = false;
  if (!note.decided("no_last_interest_date", !(last_interest > 0))) {
    const std::int32_t next_interest_day = long_add(last_interest, msp.Per_I());
    const std::int32_t stretched_end = long_add(fin, d.DiasExc);
    note.day("next_interest_day", next_interest_day);
    note.day("stretched_period_end", stretched_end);
    due = note.decided("interest_due", !(next_interest_day > stretched_end));
  }
  if (!due) {
    if (s.tracing()) write_not_due_line(s, msp, cpr);
    return;
  }

  d.FFinInt = static_cast<double>(fin);
  const std::int32_t last_counted = long_sub(long_add(ini, d.Dias), 1);
  if (note.decided("period_shortened", static_cast<double>(last_counted) < d.FFinInt))
    d.FFinInt = static_cast<double>(last_counted);
  if constexpr (noting == Noting::on) note.day("FFinInt$", static_cast<std::int32_t>(d.FFinInt));
  d.DiaInt = d.FFinInt - static_cast<double>(last_interest);
  note.real("calendar_days", d.DiaInt);

  const std::string_view basis = msp.Base_Dias();
  note.text("MSP:Base_Dias", basis);
  if (note.decided("calendar_year", equals_clipped(basis, "J"))) {
    d.DiaAno = calendar_year_days(fin);
  } else {
    d.DiaAno = 360.0;
    const std::int32_t days = days_360(last_interest, to_long(d.FFinInt));
    note.whole("days_360", days);
    d.DiaInt = static_cast<double>(days);
  }
  note.real("DiaAno$", d.DiaAno);
  note.real("DiaInt$", d.DiaInt);

  const double rate = msp.I();
  note.real("MSP:I", rate);
  d.PrcInt = ((rate / 100.0) / d.DiaAno) * d.DiaInt;
  note.real("PrcInt$", d.PrcInt);
  if (note.decided("class_v_lowering", equals_clipped(msp.Clase(), "V"))) {
    note.real("CuotaK$", s.CuotaK);
    s.SldTtl = s.SldTtl - s.CuotaK;
    note.real("lowered_balance", s.SldTtl);
  }
  const double unrounded_interest = s.SldTtl * d.PrcInt;
  note.real("unrounded_interest", unrounded_interest);
  s.Interes = round_whole(unrounded_interest);
  note.real("rounded_interest", s.Interes);
  if (note.decided("interest_floor", !(s.Interes > 0.0))) s.Interes = 0.0;
  note.real("Interes$", s.Interes);
}

template void elapsed_days_interest<Noting::off>(WorkingState&);
template void elapsed_days_interest<Noting::on>(WorkingState&);

}  // namespace cuopr
