// The fields of the host's records that the module touches, each at its offset and in its
// storage form, as cuopr/records.h places them for every host; here with the module's
// accessors, which read and write them through the storage forms of host/storage_forms.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "cuopr/records.h"
#include "host/calendar.h"
#include "host/storage_forms.h"

namespace cuopr {

// Place and width of a text field. Text needs both because its width varies by field; the numeric
// and date fields below are plain offsets, their size being fixed by the storage form.
struct TextField {
  std::uint32_t offset;
  std::uint32_t width;
};

namespace msp {
inline constexpr TextField EMPLEADO{CUOPR_MSP_EMPLEADO_OFFSET, CUOPR_MSP_EMPLEADO_WIDTH};
inline constexpr TextField N_PRESTAMO{CUOPR_MSP_N_PRESTAMO_OFFSET, CUOPR_MSP_N_PRESTAMO_WIDTH};
// A bare offset does not say which form is stored there. The accessor chooses it, so a date, REAL
// or LONG read with the wrong function would still compile.
inline constexpr std::uint32_t F_Prestamo = CUOPR_MSP_F_PRESTAMO_OFFSET;
inline constexpr std::uint32_t Valor = CUOPR_MSP_VALOR_OFFSET;
inline constexpr std::uint32_t Valor_P = CUOPR_MSP_VALOR_P_OFFSET;
inline constexpr TextField Clase{CUOPR_MSP_CLASE_OFFSET, CUOPR_MSP_CLASE_WIDTH};
inline constexpr std::uint32_t I = CUOPR_MSP_I_OFFSET;
inline constexpr std::uint32_t Per_I = CUOPR_MSP_PER_I_OFFSET;
inline constexpr std::uint32_t F_Ult_Int = CUOPR_MSP_F_ULT_INT_OFFSET;
inline constexpr std::uint32_t Cuota = CUOPR_MSP_CUOTA_OFFSET;
inline constexpr std::uint32_t Porc_Cargo = CUOPR_MSP_PORC_CARGO_OFFSET;
inline constexpr TextField Base_Dias{CUOPR_MSP_BASE_DIAS_OFFSET, CUOPR_MSP_BASE_DIAS_WIDTH};
}  // namespace msp

namespace cmp {
inline constexpr TextField CPTO_K{CUOPR_CMP_CPTO_K_OFFSET, CUOPR_CMP_CPTO_K_WIDTH};
inline constexpr TextField CPTO_I{CUOPR_CMP_CPTO_I_OFFSET, CUOPR_CMP_CPTO_I_WIDTH};
inline constexpr std::uint32_t AjusteSld = CUOPR_CMP_AJUSTESLD_OFFSET;
inline constexpr TextField CPTO_A{CUOPR_CMP_CPTO_A_OFFSET, CUOPR_CMP_CPTO_A_WIDTH};
inline constexpr std::uint32_t Valor_Min = CUOPR_CMP_VALOR_MIN_OFFSET;
}  // namespace cmp

namespace cpr {
inline constexpr std::uint32_t F_Ini = CUOPR_CPR_F_INI_OFFSET;
inline constexpr std::uint32_t F_Fin = CUOPR_CPR_F_FIN_OFFSET;
}  // namespace cpr

namespace tnm {
inline constexpr std::uint32_t Divisor = CUOPR_TNM_DIVISOR_OFFSET;
inline constexpr std::uint32_t Factor = CUOPR_TNM_FACTOR_OFFSET;
inline constexpr std::uint32_t Dias_Max = CUOPR_TNM_DIAS_MAX_OFFSET;
}  // namespace tnm

namespace hsl {
inline constexpr std::uint32_t Base = CUOPR_HSL_BASE_OFFSET;
}  // namespace hsl

namespace lib {
// Valor also exists in msp with an offset of its own. RecordBytes is one type for all records, so
// the compiler cannot catch an offset taken from the wrong namespace.
inline constexpr std::uint32_t Valor = CUOPR_LIB_VALOR_OFFSET;
inline constexpr std::uint32_t Abono = CUOPR_LIB_ABONO_OFFSET;
inline constexpr TextField Marca{CUOPR_LIB_MARCA_OFFSET, CUOPR_LIB_MARCA_WIDTH};
}  // namespace lib

namespace rru {
inline constexpr TextField Texto{CUOPR_RRU_TEXTO_OFFSET, CUOPR_RRU_TEXTO_WIDTH};
}  // namespace rru

namespace tab_n {
inline constexpr TextField TN_Cpto{CUOPR_TAB_N_TN_CPTO_OFFSET, CUOPR_TAB_N_TN_CPTO_WIDTH};
inline constexpr std::uint32_t TN_Valor = CUOPR_TAB_N_TN_VALOR_OFFSET;
}  // namespace tab_n

// The result is a view and owns no characters; copy it if the text is needed after the record may
// have changed.
inline std::string_view text_of(RecordBytes r, TextField f) { return read_nul_text(r, f.offset, f.width); }
// Gives 0 both for an empty field and for bytes that form no valid date. Test for 0 before
// comparing or subtracting, since it sorts before every real date.
inline std::int32_t day_number_at(RecordBytes r, std::uint32_t offset) {
  return day_number_from_date(read_date_bytes(r, offset));
}

// A typed view of the host's MSP buffer. Nothing is cached: each accessor decodes the bytes again,
// so a read after a setter sees the new value. The accessors make no size check themselves;
// check_call compares the buffer with CUOPR_MSP_MIN_SIZE beforehand.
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

  // The setters are const because they change the host's bytes and not this view of them.
  void set_Per_I(std::int32_t days) const { write_long(bytes, msp::Per_I, days); }
  // Takes 64 bits so that a large sum reaches the range check in date_from_day_number uncut. 1
  // stores 1 January of year 1; 0 or 23936167 clears the field to four zero bytes, which
  // F_Ult_Int() reads back as 0.
  void set_F_Ult_Int(std::int64_t day_number) const {
    write_date_bytes(bytes, msp::F_Ult_Int, date_from_day_number(day_number));
  }
};

// Has no setters, as CPR, TNM, HSL and LIB have none: through these types the module only reads
// the host's data.
struct CmpRecord {
  RecordBytes bytes;
  std::string_view CPTO_K() const { return text_of(bytes, cmp::CPTO_K); }
  std::string_view CPTO_I() const { return text_of(bytes, cmp::CPTO_I); }
  double AjusteSld() const { return read_real(bytes, cmp::AjusteSld); }
  std::string_view CPTO_A() const { return text_of(bytes, cmp::CPTO_A); }
  double Valor_Min() const { return read_real(bytes, cmp::Valor_Min); }
};

// Either end may be 0 on its own, so test both before taking them as a period.
struct CprRecord {
  RecordBytes bytes;
  std::int32_t F_Ini() const { return day_number_at(bytes, cpr::F_Ini); }
  std::int32_t F_Fin() const { return day_number_at(bytes, cpr::F_Fin); }
};

// All three are stored as REAL, Dias_Max included, so a caller that needs a whole number must
// convert it.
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

// Marca is NUL-terminated text within its width, so an empty field gives an empty view, not a null
// record.
struct LibRecord {
  RecordBytes bytes;
  double Valor() const { return read_real(bytes, lib::Valor); }
  double Abono() const { return read_real(bytes, lib::Abono); }
  std::string_view Marca() const { return text_of(bytes, lib::Marca); }
};

// The output record for one line of the trace.
struct RruRecord {
  RecordBytes bytes;
  // Uses the fixed-width form, unlike the NUL-terminated text of the other records. The C host
  // reads this field with cuopr_get_fixed_text, so the two sides must change together.
  void set_Texto(std::string_view line) const { write_fixed_text(bytes, rru::Texto.offset, rru::Texto.width, line); }
};

// The entry buffer the module fills before it is appended. The same buffer serves entry after
// entry, so set both fields each time or the value of the previous one may remain.
struct TabNEntry {
  RecordBytes bytes;
  void set_TN_Cpto(std::string_view code) const {
    write_nul_text(bytes, tab_n::TN_Cpto.offset, tab_n::TN_Cpto.width, code);
  }
  void set_TN_Valor(double amount) const { write_real(bytes, tab_n::TN_Valor, amount); }
};

}  // namespace cuopr
