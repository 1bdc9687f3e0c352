// The fields of the host's records that the module touches, each at its offset and in its
// storage form. The offsets belong to the host's shared record formats; the bytes between
// them are other fields of the host's, which the module neither reads nor writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/calendar.h"
#include "host/storage_forms.h"

namespace cuopr {

struct TextField {
  std::uint32_t offset;
  std::uint32_t width;
};

namespace msp {
inline constexpr TextField EMPLEADO{0, 21};
inline constexpr TextField N_PRESTAMO{21, 57};
inline constexpr std::uint32_t F_Prestamo = 78;
inline constexpr std::uint32_t Valor = 82;
inline constexpr std::uint32_t Valor_P = 98;
inline constexpr TextField Clase{127, 2};
inline constexpr std::uint32_t I = 129;
inline constexpr std::uint32_t Per_I = 145;
inline constexpr std::uint32_t F_Ult_Int = 161;
inline constexpr std::uint32_t Cuota = 167;
inline constexpr std::uint32_t Porc_Cargo = 175;
inline constexpr TextField Base_Dias{185, 15};
}  // namespace msp

namespace cmp {
inline constexpr TextField CPTO_K{36, 5};
inline constexpr TextField CPTO_I{46, 5};
inline constexpr std::uint32_t AjusteSld = 51;
inline constexpr TextField CPTO_A{69, 5};
inline constexpr std::uint32_t Valor_Min = 82;
}  // namespace cmp

namespace cpr {
inline constexpr std::uint32_t F_Ini = 203;
inline constexpr std::uint32_t F_Fin = 207;
}  // namespace cpr

namespace tnm {
inline constexpr std::uint32_t Divisor = 36;
inline constexpr std::uint32_t Factor = 44;
inline constexpr std::uint32_t Dias_Max = 52;
}  // namespace tnm

namespace hsl {
inline constexpr std::uint32_t Base = 29;
}  // namespace hsl

namespace lib {
inline constexpr std::uint32_t Valor = 64;
inline constexpr std::uint32_t Abono = 72;
inline constexpr TextField Marca{82, 18};
}  // namespace lib

namespace rru {
inline constexpr TextField Texto{0, 1500};
}  // namespace rru

namespace tab_n {
inline constexpr TextField TN_Cpto{0, 5};
inline constexpr std::uint32_t TN_Valor = 13;
}  // namespace tab_n

inline std::string_view text_of(RecordBytes r, TextField f) { return read_nul_text(r, f.offset, f.width); }
inline std::int32_t day_number_at(RecordBytes r, std::uint32_t offset) {
  return day_number_from_date(read_date_bytes(r, offset));
}

struct MspRecord {
  RecordBytes bytes;
  std::string_view EMPLEADO() const { return text_of(bytes, msp::EMPLEADO); }
  std::string_view N_PRESTAMO() const { return text_of(bytes, msp::N_PRESTAMO); }
  std::int32_t F_Prestamo() const { return day_number_at(bytes, msp::F_Prestamo); }
  double Valor() const { return read_real(bytes, msp::Valor); }
  double Valor_P() const { return read_real(bytes, msp::Valor_P); }
  std::string_view Clase() const { return text_of(bytes, msp::Clase); }
  double I() const { return read_real(bytes, msp::I); }
  std::int32_t Per_I() const { return read_long(bytes, msp::Per_I); }
  std::int32_t F_Ult_Int() const { return day_number_at(bytes, msp::F_Ult_Int); }
  double Cuota() const { return read_real(bytes, msp::Cuota); }
  double Porc_Cargo() const { return read_real(bytes, msp::Porc_Cargo); }
  std::string_view Base_Dias() const { return text_of(bytes, msp::Base_Dias); }

  void set_Per_I(std::int32_t days) const { write_long(bytes, msp::Per_I, days); }
  void set_F_Ult_Int(std::int64_t day_number) const {
    write_date_bytes(bytes, msp::F_Ult_Int, date_from_day_number(day_number));
  }
};

struct CmpRecord {
  RecordBytes bytes;
  std::string_view CPTO_K() const { return text_of(bytes, cmp::CPTO_K); }
  std::string_view CPTO_I() const { return text_of(bytes, cmp::CPTO_I); }
  double AjusteSld() const { return read_real(bytes, cmp::AjusteSld); }
  std::string_view CPTO_A() const { return text_of(bytes, cmp::CPTO_A); }
  double Valor_Min() const { return read_real(bytes, cmp::Valor_Min); }
};

struct CprRecord {
  RecordBytes bytes;
  std::int32_t F_Ini() const { return day_number_at(bytes, cpr::F_Ini); }
  std::int32_t F_Fin() const { return day_number_at(bytes, cpr::F_Fin); }
};

struct TnmRecord {
  RecordBytes bytes;
  double Divisor() const { return read_real(bytes, tnm::Divisor); }
  double Factor() const { return read_real(bytes, tnm::Factor); }
  double Dias_Max() const { return read_real(bytes, tnm::Dias_Max); }
};

struct HslRecord {
  RecordBytes bytes;
  double Base() const { return read_real(bytes, hsl::Base); }
};

struct LibRecord {
  RecordBytes bytes;
  double Valor() const { return read_real(bytes, lib::Valor); }
  double Abono() const { return read_real(bytes, lib::Abono); }
  std::string_view Marca() const { return text_of(bytes, lib::Marca); }
};

struct RruRecord {
  RecordBytes bytes;
  void set_Texto(std::string_view line) const { write_fixed_text(bytes, rru::Texto.offset, rru::Texto.width, line); }
};

struct TabNEntry {
  RecordBytes bytes;
  void set_TN_Cpto(std::string_view code) const {
    write_nul_text(bytes, tab_n::TN_Cpto.offset, tab_n::TN_Cpto.width, code);
  }
  void set_TN_Valor(double amount) const { write_real(bytes, tab_n::TN_Valor, amount); }
};

}  // namespace cuopr
