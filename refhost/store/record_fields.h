// The record fields that a row of the schema fills, read through a row check of either engine
// (the SQLite store's RowCheck, the PostgreSQL store's PgRowCheck): each field's column is
// checked as its storage form needs it, and its fault noted, and the value is placed where the
// module reads it. The columns are those of the engine's query, in the order given here.
#pragma once

#include <string>

#include "host/calendar.h"
#include "host/host_records.h"
#include "refhost/session/date_text.h"

namespace cuopr::refhost {

// The loan's columns, as the stores select them.
enum MspColumn {
  kEmpleado,
  kPrestamo,
  kCmp,
  kFPrestamo,
  kValor,
  kValorP,
  kClase,
  kI,
  kPerI,
  kFUltInt,
  kCuota,
  kPorcCargo,
  kBaseDias
};

// The fields of MSP from F_Prestamo on; the keys and the concept set are each store's own.
template <typename Check>
void place_loan_fields(RecordBytes r, Check& row) {
  write_date_bytes(r, msp::F_Prestamo, row.date(kFPrestamo, "F_Prestamo"));
  write_real(r, msp::Valor, row.amount(kValor, "Valor"));
  write_real(r, msp::Valor_P, row.amount(kValorP, "Valor_P"));
  write_nul_text(r, msp::Clase.offset, msp::Clase.width, row.text(kClase, "Clase", msp::Clase.width));
  write_real(r, msp::I, row.amount(kI, "I"));
  write_long(r, msp::Per_I, row.whole(kPerI, "Per_I"));
  write_date_bytes(r, msp::F_Ult_Int, row.date(kFUltInt, "F_Ult_Int"));
  write_real(r, msp::Cuota, row.amount(kCuota, "Cuota"));
  write_real(r, msp::Porc_Cargo, row.amount(kPorcCargo, "Porc_Cargo"));
  write_nul_text(r, msp::Base_Dias.offset, msp::Base_Dias.width,
                 row.text(kBaseDias, "Base_Dias", msp::Base_Dias.width));
}

// CPTO_K, CPTO_I, AjusteSld, CPTO_A, Valor_Min from the column `first` on.
template <typename Check>
void place_concept_set_fields(RecordBytes r, Check& row, int first) {
  write_nul_text(r, cmp::CPTO_K.offset, cmp::CPTO_K.width, row.text(first, "CPTO_K", cmp::CPTO_K.width));
  write_nul_text(r, cmp::CPTO_I.offset, cmp::CPTO_I.width, row.text(first + 1, "CPTO_I", cmp::CPTO_I.width));
  write_real(r, cmp::AjusteSld, row.amount(first + 2, "AjusteSld"));
  write_nul_text(r, cmp::CPTO_A.offset, cmp::CPTO_A.width, row.text(first + 3, "CPTO_A", cmp::CPTO_A.width));
  write_real(r, cmp::Valor_Min, row.amount(first + 4, "Valor_Min"));
}

// F_Ini and F_Fin from the column `first` on: a period has a first and a last day, the last
// not before the first.
template <typename Check>
void place_period_fields(RecordBytes r, Check& row, int first) {
  const auto day = [&row](int column, const char* name) {
    const int before = row.faults_found();
    const DateBytes date = row.date(column, name);
    if (row.faults_found() == before && date == DateBytes{0, 0, 0, 0})
      row.fault(column, name, "no date; a period has a first and a last day");
    return date;
  };
  const int before = row.faults_found();
  const DateBytes first_day = day(first, "F_Ini");
  const DateBytes last_day = day(first + 1, "F_Fin");
  if (row.faults_found() == before && day_number_from_date(last_day) < day_number_from_date(first_day))
    row.fault(first + 1, "F_Fin", "before F_Ini '" + date_bytes_text(first_day).value_or("") + "'");
  write_date_bytes(r, cpr::F_Ini, first_day);
  write_date_bytes(r, cpr::F_Fin, last_day);
}

// Divisor, Factor, Dias_Max from the column 0 on.
template <typename Check>
void place_payroll_type_fields(RecordBytes r, Check& row) {
  write_real(r, tnm::Divisor, row.amount(0, "Divisor"));
  write_real(r, tnm::Factor, row.amount(1, "Factor"));
  write_real(r, tnm::Dias_Max, row.amount(2, "Dias_Max"));
}

}  // namespace cuopr::refhost
