// Where the reference host puts the columns of a LIB row in the LIB record buffer. Valor,
// Abono and Marca sit where the module reads them; the key columns follow Marca.
#pragma once

#include <string_view>

#include "host/host_records.h"

namespace cuopr::refhost {

namespace lib_layout {
inline constexpr std::uint32_t Valor = lib::Valor;
inline constexpr std::uint32_t Abono = lib::Abono;
inline constexpr TextField Marca = lib::Marca;
inline constexpr TextField EMPLEADO{100, 21};
inline constexpr TextField N_PRESTAMO{121, 57};
inline constexpr std::uint32_t FECHA = 178;
}  // namespace lib_layout

struct LibFields {
  std::string_view EMPLEADO;
  std::string_view N_PRESTAMO;
  std::string_view FECHA;  // "YYYY-MM-DD"; anything else leaves the date empty
  double Valor = 0.0;
  double Abono = 0.0;
  std::string_view Marca;
};

// Fills the LIB record buffer with one row; every other byte of it is cleared.
void place_lib_row(const LibFields& row, std::uint8_t* lib_buffer, std::uint32_t size);

}  // namespace cuopr::refhost
