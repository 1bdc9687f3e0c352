// Where the reference host puts the columns of a LIB row in the LIB record buffer. Valor,
// Abono and Marca sit where the module reads them; the key columns follow Marca.
#pragma once

#include "host/host_records.h"

namespace cuopr::refhost::lib_layout {

inline constexpr std::uint32_t Valor = lib::Valor;
inline constexpr std::uint32_t Abono = lib::Abono;
inline constexpr TextField Marca = lib::Marca;
inline constexpr TextField EMPLEADO{100, 21};
inline constexpr TextField N_PRESTAMO{121, 57};
inline constexpr std::uint32_t FECHA = 178;

}  // namespace cuopr::refhost::lib_layout
